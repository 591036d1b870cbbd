// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame/stored_settings.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The window, `palimar-cli run` and every earlier version read and write this one
// file with these keys; renaming any of them loses the user's settings.
TEST(StoredSettings, AreTheWindowsSettingsFile)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
    {
        QSettings settings = frame::storedSettings();
        settings.setValue(QLatin1String(frame::kHostKey), QStringLiteral("http://10.1.2.3"));
        settings.setValue(QLatin1String(frame::kPhotoIdKey), 20071012);
    }
    QFile file(home.filePath(QStringLiteral("Vorlund/Settings.conf")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "[General]\nedHost=http://10.1.2.3\nimcnt=20071012\n");
    EXPECT_EQ(frame::frameStatePath(QStringLiteral("palimar-frame-status.json")),
              home.filePath(QStringLiteral("Vorlund/palimar-frame-status.json")));
}

} // namespace
