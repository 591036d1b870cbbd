// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings.h"

#include "intake/photo_source.h"
#include "intake/street_view.h"

#include <QCoreApplication>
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
    return QCoreApplication::translate(
               "app::Settings", "Сохранённое значение «%1» имеет неверный тип, взято значение по умолчанию")
        .arg(QLatin1String(name));
}

} // namespace

namespace {

// An http or https address with a host, from the environment variable `name`.
conversion::Result<QUrl> webAddressFrom(const char *name, const QString &text)
{
    const QUrl address(text, QUrl::StrictMode);
    if (!address.isValid() || (address.scheme() != u"http" && address.scheme() != u"https")
        || address.host().isEmpty()) {
        return conversion::Error{QCoreApplication::translate("app::Settings", "%1: «%2» не адрес http или https")
                                     .arg(QLatin1String(name), text)
                                     .toStdString()};
    }
    return address;
}

} // namespace

QString Settings::defaultHost()
{
    QString fromEnvironment = qEnvironmentVariable(kDefaultHostVariable);
    if (fromEnvironment.isEmpty() || !webAddressFrom(kDefaultHostVariable, fromEnvironment))
        return QString::fromLatin1(frame::kFactoryHost);
    return fromEnvironment;
}

QString Settings::defaultHostProblem()
{
    const QString fromEnvironment = qEnvironmentVariable(kDefaultHostVariable);
    if (fromEnvironment.isEmpty())
        return {};
    const conversion::Result<QUrl> address = webAddressFrom(kDefaultHostVariable, fromEnvironment);
    if (address)
        return {};
    return QCoreApplication::translate("app::Settings", "%1, взят %2")
        .arg(QString::fromStdString(address.error().message), QLatin1String(frame::kFactoryHost));
}

conversion::Result<QUrl> Settings::streetViewAddress()
{
    const QString fromEnvironment = qEnvironmentVariable(kStreetViewVariable);
    if (fromEnvironment.isEmpty())
        return QUrl(QString::fromLatin1(intake::kDefaultStreetViewAddress));
    return webAddressFrom(kStreetViewVariable, fromEnvironment);
}

QStringList Settings::LoadFromRegistry()
{
    const QSettings store = frame::storedSettings();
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
    QSettings store = frame::storedSettings();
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
