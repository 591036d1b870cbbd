// SPDX-License-Identifier: GPL-3.0-or-later
#include "stored_counter.h"

#include "intake/photo_source.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace cli {

namespace {

QSettings windowSettings()
{
    return QSettings(QStringLiteral("Vorlund"), QStringLiteral("Settings"));
}

} // namespace

StoredCounter loadStoredPhotoId(qint64 fallback)
{
    const QSettings settings = windowSettings();
    const QString name = QLatin1String(intake::kStoredPhotoIdName);
    if (!settings.contains(name))
        return {fallback, {}};
    const std::optional<qint64> stored = intake::readStoredPhotoId(settings.value(name));
    if (!stored)
        return {fallback, QStringLiteral("the stored %1 is not a 32-bit number").arg(name)};
    return {*stored, {}};
}

void saveStoredPhotoId(qint64 counter)
{
    QSettings settings = windowSettings();
    settings.setValue(QLatin1String(intake::kStoredPhotoIdName), intake::storedPhotoId(counter));
    settings.sync();
}

QString frameStatePath(const QString &fileName)
{
    return QDir(QFileInfo(windowSettings().fileName()).absolutePath()).filePath(fileName);
}

} // namespace cli
