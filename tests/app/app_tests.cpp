// SPDX-License-Identifier: GPL-3.0-or-later
// Runs every widget test of the window in one headless application, with the
// settings and the working files in a temporary folder.
#include "app_test_support.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdlib>

namespace apptest {

QuietWindow::QuietWindow()
{
    // Message boxes only append their text, so a test can check how many were raised and what they
    // said.
    form.setMessageBox([this](QWidget *, const QString &text) { messages << text; });
    // The factory never makes a view, so this window has no browser; a test that needs one
    // installs its own factory.
    form.browserHost()->setViewFactory([](QWidget *) { return nullptr; });
}

QString writeStripedPicture(const QString &fileName, QSize size)
{
    const QColor inks[] = {Qt::black, Qt::white, QColor(255, 243, 56), QColor(191, 0, 0),
                           QColor(100, 64, 255), QColor(67, 138, 28)};
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    // The extra pixel makes six stripes cover the width: at 800 each is 134 wide and 804 >= 800,
    // where 133 would leave two columns of the image unpainted.
    const int stripe = size.width() / 6 + 1;
    for (int i = 0; i < 6; ++i)
        painter.fillRect(i * stripe, 0, stripe, size.height(), inks[i]);
    painter.end();
    picture.save(fileName);
    // Relative to the current directory, which main sets to the temporary folder.
    return QDir::current().absoluteFilePath(fileName);
}

} // namespace apptest

int main(int argc, char *argv[])
{
    // Device commands of an automatic run go to a port where nobody listens.
    qputenv("PALIMAR_DEFAULT_HOST", "http://127.0.0.1:9");
    // Removed with its contents when main returns.
    QTemporaryDir workDir;
    if (!workDir.isValid())
        return EXIT_FAILURE;
    // Set before the application exists, so anything that reads this variable sees the temporary
    // folder.
    qputenv("XDG_CONFIG_HOME", workDir.filePath(QStringLiteral("config")).toLocal8Bit());
    // Qt WebEngine needs this attribute set before the QApplication is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vorlund"));
    QCoreApplication::setApplicationName(QStringLiteral("Settings"));
    // The native user-scope settings also go to the temporary folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       workDir.filePath(QStringLiteral("config")));
    // Pictures, screenshots and other working files named without a path land here.
    QDir::setCurrent(workDir.path());

    int failures = 0;
    // Every class runs even after another fails; qExec gives the number of failed tests and these
    // are summed.
    for (auto run : {apptest::runSettingsTests, apptest::runPreviewTests,
                     apptest::runWindowTests, apptest::runConversionTests,
                     apptest::runBrowserTests, apptest::runPhotoSourceTests,
                     apptest::runRunCycleTests, apptest::runFolderCycleTests,
                     apptest::runFeedbackTests,
                     apptest::runPanelViewTests, apptest::runOperatorTests,
                     apptest::runPanelColourTests})
        failures += run(argc, argv);
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
