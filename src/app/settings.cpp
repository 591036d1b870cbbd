// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings.h"

#include "intake/photo_source.h"
#include "intake/street_view.h"

#include <QCoreApplication>
#include <QSettings>

#include <optional>

namespace app {
namespace {

// Only a value that is already a string is accepted; a number stored under a text name is refused,
// not converted, so the caller reports it as the wrong kind.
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

// Sets the field of `key` from a stored value; false when the value is of the wrong kind.
bool readInto(Settings &settings, Settings::Key key, const QVariant &stored)
{
    // The photo id is read by intake's own reader rather than readText, because it is kept as a
    // number.
    if (key == Settings::Key::PhotoId) {
        const auto number = intake::readStoredPhotoId(stored);
        if (number)
            settings.imcnt = *number;
        return number.has_value();
    }
    const auto text = readText(stored);
    if (!text)
        return false;
    switch (key) {
    case Settings::Key::Host: settings.edHost = *text; return true;
    case Settings::Key::Folder: settings.folder = *text; return true;
    // An unparsable order word leaves the current folderOrder in place, and the value is reported
    // as the wrong kind.
    case Settings::Key::FolderOrder: {
        conversion::Result<frame::FolderOrder> order = frame::parseFolderOrder(*text);
        if (order)
            settings.folderOrder = *order;
        return order.ok();
    }
    // PhotoId was already handled above; this case keeps the switch covering every Key, and
    // control falls out to return false.
    case Settings::Key::PhotoId: break;
    }
    return false;
}

} // namespace

namespace {

// An http or https address with a host, from the environment variable `name`.
conversion::Result<QUrl> webAddressFrom(const char *name, const QString &text)
{
    // StrictMode makes QUrl refuse text it would otherwise tolerate, so such text fails isValid
    // below.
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
    // An unusable variable silently falls back to the factory host here; defaultHostProblem
    // applies the same test to explain why, so the two must stay in step.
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
    // An unset or empty variable gives the built-in address; a set but unusable one returns the
    // error and never the built-in address.
    if (fromEnvironment.isEmpty())
        return QUrl(QString::fromLatin1(intake::kDefaultStreetViewAddress));
    return webAddressFrom(kStreetViewVariable, fromEnvironment);
}

QString Settings::folderHistoryPath()
{
    return frame::frameStatePath(QStringLiteral("palimar-window-history.json"));
}

QStringList Settings::LoadFromRegistry()
{
    const QSettings store = frame::storedSettings();
    QStringList problems;
    // Names absent from the store are skipped, so their fields keep their initial values; a
    // wrong-kind value is reported and reading goes on with the rest.
    for (const Definition &definition : kDefinitions) {
        if (!store.contains(QLatin1String(definition.name)))
            continue;
        if (!readInto(*this, definition.key, store.value(QLatin1String(definition.name))))
            problems << wrongKindText(definition.name);
    }
    return problems;
}

void Settings::SaveToRegistry() const
{
    QSettings store = frame::storedSettings();
    for (const Definition &definition : kDefinitions) {
        const QString name = QLatin1String(definition.name);
        switch (definition.key) {
        case Key::Host: store.setValue(name, edHost); break;
        case Key::PhotoId: store.setValue(name, intake::storedPhotoId(imcnt)); break;
        case Key::Folder:
            // With no folder chosen, neither folder nor order is written, so any folder and order
            // already in the store are left as they were.
            if (!folder.isEmpty())
                store.setValue(name, folder);
            break;
        case Key::FolderOrder:
            if (!folder.isEmpty())
                store.setValue(name, frame::toString(folderOrder));
            break;
        }
    }
    // sync() writes the changes out now rather than whenever QSettings would do it on its own.
    store.sync();
}

} // namespace app
