// SPDX-License-Identifier: GPL-3.0-or-later
// Starts Palimar: the browser engine's settings, the application, the window.
#include "dark_style.h"
#include "form2.h"
#include "language.h"
#include "startup_timing.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QTimer>

#include <cstring>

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

// The application's names: the window class and the desktop entry go by them. The
// settings keep their own place (frame::kSettingsOrganisation, kSettingsApplication).
void setApplicationNames()
{
    QCoreApplication::setApplicationName(QStringLiteral("palimar"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PALIMAR_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.palimar.Palimar"));
}

void describeCommandLine(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QCoreApplication::translate(
        "main", "Palimar: turns pictures into frames for a six-colour e-paper panel and sends them "
                "to the panel's controller."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("FILE"),
        QCoreApplication::translate("main", "A picture to convert and send once the window is up."),
        QStringLiteral("[FILE]"));
}

// --help and --version need no display: they are answered before the window's
// application object exists, which would fail without one.
bool asksForHelpOrVersion(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        for (const char *option : {"-h", "--help", "-?", "--help-all", "-v", "--version"}) {
            if (std::strcmp(argv[i], option) == 0)
                return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    setApplicationNames();
    if (asksForHelpOrVersion(argc, argv)) {
        QCoreApplication application(argc, argv);
        // The terminal's help is English unless asked otherwise: it also feeds manuals.
        if (app::languageFromEnvironment() == app::Language::English)
            app::installTranslations(application, app::Language::English);
        QCommandLineParser parser;
        describeCommandLine(parser);
        parser.process(application); // prints and exits
        return 0;
    }

    setBrowserEngineDefaults();
    // The browser engine shares its OpenGL contexts with the window's.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    app::installTranslations(application, app::languageFromEnvironment());
    QCommandLineParser parser;
    describeCommandLine(parser);
    parser.process(application);
    if (parser.positionalArguments().size() > 1)
        parser.showHelp(1);
    app::applyDarkStyle(application);

    app::TForm2 Form2;
    app::watchStartup(Form2);
    QObject::connect(&Form2, &app::TForm2::closed, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    Form2.show();
    // "Open with": the file named converts as if chosen through "Открыть из файла".
    if (!parser.positionalArguments().isEmpty()) {
        const QString file = QFileInfo(parser.positionalArguments().constFirst()).absoluteFilePath();
        QTimer::singleShot(0, &Form2, [&Form2, file] { Form2.openPictureFile(file); });
    }
    return application.exec();
}
