// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_application.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>

namespace cli {

QStringList commandArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        if (i != 1)
            arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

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

} // namespace cli
