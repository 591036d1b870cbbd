// SPDX-License-Identifier: GPL-3.0-or-later
#include "stored_counter.h"

#include "app/settings.h"
#include "intake/photo_source.h"

#include <QSettings>

namespace cli {

namespace {

QSettings windowSettings()
{
    return QSettings(QStringLiteral("Vorlund"), QStringLiteral("Settings"));
}

QString counterName()
{
    for (const app::Settings::Definition &definition : app::Settings::kDefinitions) {
        if (definition.key == app::Settings::Key::PhotoId)
            return QLatin1String(definition.name);
    }
    Q_UNREACHABLE();
}

} // namespace

StoredCounter loadStoredPhotoId(qint64 fallback)
{
    const QSettings settings = windowSettings();
    const QString name = counterName();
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
    settings.setValue(counterName(), intake::storedPhotoId(counter));
    settings.sync();
}

} // namespace cli
