// SPDX-License-Identifier: GPL-3.0-or-later
#include "stored_counter.h"

#include "frame/stored_settings.h"
#include "intake/photo_source.h"

#include <QSettings>

namespace cli {

StoredCounter loadStoredPhotoId(qint64 fallback)
{
    const QSettings settings = frame::storedSettings();
    const QString name = QLatin1String(frame::kPhotoIdKey);
    // No stored key is not a problem: the fallback comes back with an empty problem text.
    if (!settings.contains(name))
        return {fallback, {}};
    const std::optional<qint64> stored = intake::readStoredPhotoId(settings.value(name));
    // A key that is stored but cannot be read yields the fallback together with a problem text
    // naming the key.
    if (!stored)
        return {fallback, QStringLiteral("the stored %1 is not a 32-bit number").arg(name)};
    return {*stored, {}};
}

void saveStoredPhotoId(qint64 counter)
{
    QSettings settings = frame::storedSettings();
    settings.setValue(QLatin1String(frame::kPhotoIdKey), intake::storedPhotoId(counter));
    // sync() writes the value to storage now rather than when the settings object is destroyed.
    settings.sync();
}

} // namespace cli
