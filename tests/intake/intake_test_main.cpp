// SPDX-License-Identifier: GPL-3.0-or-later
// SVG drawings may hold text, and fonts need a QGuiApplication; the offscreen platform
// lets it start without a display, also when the program only lists its tests.
#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
