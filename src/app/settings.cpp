// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings.h"

#include "intake/photo_source.h"
#include "intake/street_view.h"

#include <QSettings>

#include <optional>

namespace app {
namespace {

std::optional<QString> readText(const QVariant &stored)
{
    if (stored.typeId() != QMetaType::QString)
        return std::nullopt;
    return stored.toString();
}

QString wrongKindText(const char *name)
{
    return QStringLiteral("Сохранённое значение «%1» имеет неверный тип, взято значение по умолчанию")
        .arg(QLatin1String(name));
}

} // namespace

QString Settings::defaultHost()
{
    const QString fromEnvironment = qEnvironmentVariable(kDefaultHostVariable);
    return fromEnvironment.isEmpty() ? QString::fromLatin1(kFactoryHost) : fromEnvironment;
}

conversion::Result<QUrl> Settings::streetViewAddress()
{
    const QString fromEnvironment = qEnvironmentVariable(kStreetViewVariable);
    if (fromEnvironment.isEmpty())
        return QUrl(QString::fromLatin1(intake::kDefaultStreetViewAddress));
    const QUrl address(fromEnvironment, QUrl::StrictMode);
    if (!address.isValid() || (address.scheme() != u"http" && address.scheme() != u"https")
        || address.host().isEmpty()) {
        return conversion::Error{QStringLiteral("%1: «%2» не адрес http или https")
                                     .arg(QLatin1String(kStreetViewVariable), fromEnvironment)
                                     .toStdString()};
    }
    return address;
}

QStringList Settings::LoadFromRegistry()
{
    QSettings store;
    QStringList problems;
    for (const Definition &definition : kDefinitions) {
        if (!store.contains(QLatin1String(definition.name)))
            continue;
        const QVariant stored = store.value(QLatin1String(definition.name));
        bool read = false;
        if (definition.kind == Kind::Text) {
            if (const auto text = readText(stored)) {
                edHost = *text;
                read = true;
            }
        } else if (const auto number = intake::readStoredPhotoId(stored)) {
            imcnt = *number;
            read = true;
        }
        if (!read)
            problems << wrongKindText(definition.name);
    }
    return problems;
}

void Settings::SaveToRegistry() const
{
    QSettings store;
    for (const Definition &definition : kDefinitions) {
        const QString name = QLatin1String(definition.name);
        if (definition.key == Key::Host)
            store.setValue(name, edHost);
        else
            store.setValue(name, intake::storedPhotoId(imcnt));
    }
    store.sync();
}

} // namespace app
