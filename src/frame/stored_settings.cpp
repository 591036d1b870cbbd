// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame/stored_settings.h"

#include <QDir>
#include <QFileInfo>

namespace frame {

QSettings storedSettings()
{
    return QSettings(QLatin1String(kSettingsOrganisation), QLatin1String(kSettingsApplication));
}

QString frameStatePath(const QString &fileName)
{
    // Uses the directory that holds this platform's settings file and joins `fileName` to it;
    // neither needs to exist yet.
    return QDir(QFileInfo(storedSettings().fileName()).absolutePath()).filePath(fileName);
}

} // namespace frame
