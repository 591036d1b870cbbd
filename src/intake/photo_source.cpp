// SPDX-License-Identifier: GPL-3.0-or-later
#include "photo_source.h"

#include <QUrl>

#include <cassert>

namespace intake {

conversion::Result<QString> checkedPhotoBase(const QString &base)
{
    QString trimmed = base.trimmed();
    while (trimmed.endsWith(u'/'))
        trimmed.chop(1);
    const QUrl url(trimmed, QUrl::StrictMode);
    // The message quotes `base` as the caller gave it, untrimmed, so the operator sees their own
    // text.
    const auto refuse = [&](const char *rule) {
        return conversion::Error{QStringLiteral("photo host '%1' is not usable: %2")
                                     .arg(base, QString::fromLatin1(rule))
                                     .toStdString()};
    };
    if (!url.isValid())
        return refuse("not an address");
    if (url.scheme() != u"http" && url.scheme() != u"https")
        return refuse("the scheme must be http or https");
    if (url.host().isEmpty())
        return refuse("no host name");
    if (!url.path().isEmpty() || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        return refuse("give the scheme, host and port only");
    return trimmed;
}

conversion::Result<QString> photoBaseFromEnvironment()
{
    const QString fromEnvironment = qEnvironmentVariable(kPhotoBaseVariable);
    // An unset variable and one set to empty text are treated alike and give the default host.
    if (fromEnvironment.isEmpty())
        return QString::fromLatin1(kDefaultPhotoBase);
    auto checked = checkedPhotoBase(fromEnvironment);
    // The error names the variable, so it reads as "PALIMAR_PHOTO_BASE: photo host '...' is not
    // usable: ...".
    if (!checked)
        return conversion::Error{std::string(kPhotoBaseVariable) + ": " + checked.error().message};
    return checked;
}

QString photoAddress(qint64 id, const QString &base)
{
    const QString number = QString::number(id);
    return base + QStringLiteral("/photos/") + number + QStringLiteral("/pexels-photo-") + number
           + QStringLiteral(".jpeg");
}

qint64 firstPhotoId(PhotoStep step, qint64 counter)
{
    switch (step) {
    case PhotoStep::Forward1: return counter + 1;
    case PhotoStep::Forward10: return counter + 10;
    case PhotoStep::Forward50: return counter + 50;
    case PhotoStep::Back1: return counter - 1;
    case PhotoStep::Current: return counter;
    }
    // This is reached only with a value outside the listed steps; without asserts the counter is
    // returned unmoved.
    assert(false);
    return counter;
}

PhotoRetry retryAfterFailure(PhotoStep step, qint64 failedId)
{
    switch (step) {
    case PhotoStep::Forward1:
    case PhotoStep::Forward10:
    // For example, Forward10 failing at 110 hands over to Forward1 at firstPhotoId(Forward1, 111)
    // = 112.
    case PhotoStep::Forward50: return {PhotoStep::Forward1, firstPhotoId(PhotoStep::Forward1, failedId + 1)};
    case PhotoStep::Back1: return {PhotoStep::Back1, firstPhotoId(PhotoStep::Back1, failedId - 1)};
    // Current adds 1 itself, because firstPhotoId(Current, ...) would not move the id.
    case PhotoStep::Current: return {PhotoStep::Current, failedId + 1};
    }
    assert(false);
    return {step, failedId};
}

QString stepTitle(PhotoStep step, qint64 id)
{
    const char *suffix = nullptr;
    switch (step) {
    case PhotoStep::Forward1: suffix = " +1"; break;
    case PhotoStep::Forward10: suffix = " +10"; break;
    case PhotoStep::Forward50: suffix = " +50"; break;
    case PhotoStep::Back1: suffix = " -1"; break;
    case PhotoStep::Current: return {};
    }
    return QStringLiteral("Palimar ") + QString::number(id) + QString::fromLatin1(suffix);
}

std::optional<qint64> readStoredPhotoId(const QVariant &stored)
{
    // Only a plain Int is taken as a number; a LongLong or Double variant gives nothing.
    if (stored.typeId() == QMetaType::Int)
        return stored.toInt();
    if (stored.typeId() != QMetaType::QString)
        return std::nullopt;
    bool ok = false;
    // Text that is not a decimal that fits in 32 bits, such as "12a" or "3000000000", gives
    // nothing.
    const int value = stored.toString().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace intake
