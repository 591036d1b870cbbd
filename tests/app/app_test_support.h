// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/form2.h"

#include <QImage>
#include <QString>
#include <QStringList>

namespace apptest {

// Each test class runs through one of these; they return QTest::qExec's result.
int runWindowTests(int argc, char **argv);
int runConversionTests(int argc, char **argv);
int runPreviewTests(int argc, char **argv);
int runSettingsTests(int argc, char **argv);
int runBrowserTests(int argc, char **argv);
int runPhotoSourceTests(int argc, char **argv);
int runRunCycleTests(int argc, char **argv);
int runFolderCycleTests(int argc, char **argv);
int runFeedbackTests(int argc, char **argv);
int runPanelViewTests(int argc, char **argv);
int runOperatorTests(int argc, char **argv);
int runPanelColourTests(int argc, char **argv);

// A window whose message boxes are recorded instead of shown and whose browser is
// left out, for tests that do not need one.
struct QuietWindow {
    QuietWindow();
    app::TForm2 form;
    QStringList messages;
};

// A picture of `size` in stripes of the six panel inks, saved as `fileName` in the
// current directory (a fresh temporary folder for the whole run).
QString writeStripedPicture(const QString &fileName, QSize size);

template <typename T>
T *child(const app::TForm2 &form, const char *name)
{
    return form.findChild<T *>(QLatin1String(name));
}

} // namespace apptest
