// SPDX-License-Identifier: GPL-3.0-or-later
// Starts Palimar: the browser engine's settings, the application, the window.
#include "dark_style.h"
#include "form2.h"
#include "startup_timing.h"

#include <QApplication>

namespace {

// The embedded browser never talks to anybody on its own: no update checks, no
// sync, no field trials, no crash reports. Flags the user set come after ours, so
// theirs win where the two disagree.
void setBrowserEngineDefaults()
{
    constexpr const char *kFlagsVariable = "QTWEBENGINE_CHROMIUM_FLAGS";
    QByteArray flags = "--disable-background-networking --disable-component-update "
                       "--disable-sync --disable-domain-reliability --disable-breakpad "
                       "--no-pings --disable-features=Translate,MediaRouter,OptimizationHints";
    const QByteArray userFlags = qgetenv(kFlagsVariable);
    if (!userFlags.isEmpty())
        flags += ' ' + userFlags;
    qputenv(kFlagsVariable, flags);
}

} // namespace

int main(int argc, char *argv[])
{
    setBrowserEngineDefaults();
    // The browser engine shares its OpenGL contexts with the window's.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vorlund"));
    QCoreApplication::setApplicationName(QStringLiteral("Settings"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Palimar"));
    app::applyDarkStyle(application);

    app::TForm2 Form2;
    app::watchStartup(Form2);
    QObject::connect(&Form2, &app::TForm2::closed, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    Form2.show();
    return application.exec();
}
