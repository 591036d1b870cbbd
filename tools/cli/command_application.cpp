// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_application.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QStringList>

#include <cstdio>

namespace cli {

namespace {

// The command's arguments as its parser wants them: the program first, the command's
// own name (argv[1]) left out. Needs no application object.
QStringList commandArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        if (i != 1)
            arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

// Drawing text (SVG pictures may hold some) needs a QGuiApplication, which costs tens
// of milliseconds to start, so it is made only when asked for, on the offscreen
// platform unless the user chose one. Qt's own warnings stay off stderr, where our
// error messages go; QT_LOGGING_RULES brings them back.
std::unique_ptr<QCoreApplication> makeApplication(int &argc, char **argv, bool drawsText)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
    std::unique_ptr<QCoreApplication> application;
    if (drawsText) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("palimar-cli"));
    return application;
}

// Qt's help names the program by the path it was started with; ours names the command.
QString helpText(const char *name, const QCommandLineParser &parser)
{
    QString text = parser.helpText();
    const qsizetype options = text.indexOf(QLatin1String(" [options]"));
    if (options >= 0)
        text.replace(0, options, QStringLiteral("Usage: palimar-cli %1").arg(QLatin1String(name)));
    return text;
}

} // namespace

CommandStart startCommand(const char *name, QCommandLineParser &parser, int &argc, char **argv,
                          const std::function<bool(const QCommandLineParser &)> &drawsText)
{
    const bool parsed = parser.parse(commandArguments(argc, argv));
    CommandStart start;
    start.application = makeApplication(argc, argv, parsed && drawsText && drawsText(parser));
    if (!parsed) {
        std::fprintf(stderr, "palimar-cli %s: %s\nRun 'palimar-cli %s --help' for the options.\n", name,
                     qPrintable(parser.errorText()), name);
        start.exitCode = 1;
    } else if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(helpText(name, parser)), stdout);
        start.exitCode = 0;
    }
    return start;
}

} // namespace cli
