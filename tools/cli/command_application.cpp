// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_application.h"

#include <QCoreApplication>

namespace cli {

void preferOffscreenPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

QStringList commandArguments()
{
    QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() > 1)
        arguments.removeAt(1);
    return arguments;
}

} // namespace cli
