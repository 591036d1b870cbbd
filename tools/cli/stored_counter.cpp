// SPDX-License-Identifier: GPL-3.0-or-later
#include "stored_counter.h"

#include "intake/photo_source.h"

#include <QSettings>

namespace cli {

namespace {

QSettings windowSettings()
{
    return QSettings(QStringLiteral("Vorlund"), QStringLiteral("Settings"));
}

// The window stores the counter under this name, next to the controller address.
constexpr QLatin1StringView kCounterName{"imcnt"};

} // namespace

StoredCounter loadStoredPhotoId(qint64 fallback)
{
    const QSettings settings = windowSettings();
    const QString name = kCounterName;
    if (!settings.contains(name))
        return {fallback, {}};
    bool isNumber = false;
    // A 32-bit number, written as such by the window or as text by an editor.
    const int stored = settings.value(name).toString().toInt(&isNumber);
    if (!isNumber)
        return {fallback, QStringLiteral("the stored %1 is not a 32-bit number").arg(name)};
    return {stored, {}};
}

void saveStoredPhotoId(qint64 counter)
{
    QSettings settings = windowSettings();
    settings.setValue(kCounterName, intake::storedPhotoId(counter));
    settings.sync();
}

} // namespace cli
