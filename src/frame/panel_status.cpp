// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame/panel_status.h"

#include "frame/json_file.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace frame {

namespace {

// A local, second-resolution form used only by describe(); the file itself keeps ISO times with
// milliseconds.
constexpr const char *kShownTime = "yyyy-MM-dd HH:mm:ss";

conversion::Error statusError(const QString &path, const QString &why)
{
    return conversion::Error{QStringLiteral("status file '%1' %2").arg(path, why).toStdString()};
}

QString isoTime(const QDateTime &time)
{
    // A null time is written as an empty string, which fromJson turns back into a null time.
    return time.isValid() ? time.toString(Qt::ISODateWithMs) : QString();
}

QJsonObject toJson(const PanelStatus &status)
{
    // The digest is stored as hex text so that every field is a JSON string; 32 bytes become 64
    // characters.
    return {
        {QStringLiteral("panel"), status.panel},
        {QStringLiteral("host"), status.host},
        {QStringLiteral("lastFrame"), status.lastFrame},
        {QStringLiteral("digest"), QString::fromLatin1(status.digest.toHex())},
        {QStringLiteral("sentAt"), isoTime(status.sentAt)},
        {QStringLiteral("lastError"), status.lastError},
        {QStringLiteral("failedAt"), isoTime(status.failedAt)},
    };
}

// Every field must be a string; times may be empty (never happened).
bool fromJson(const QJsonObject &object, PanelStatus &status)
{
    const char *const fields[] = {"panel", "host", "lastFrame", "digest", "sentAt", "lastError", "failedAt"};
    // All seven keys must be present and hold strings; a missing key gives an undefined value,
    // which is not a string, so the whole entry is refused.
    if (!std::all_of(std::begin(fields), std::end(fields),
                     [&](const char *field) { return object.value(QLatin1String(field)).isString(); }))
        return false;
    const auto text = [&](const char *field) { return object.value(QLatin1String(field)).toString(); };
    const auto time = [&](const char *field) { return QDateTime::fromString(text(field), Qt::ISODateWithMs); };
    // QByteArray::fromHex skips characters that are not hex digits, so a mangled digest gives a
    // shorter array rather than an error.
    status = {text("panel"), text("host"), text("lastFrame"), QByteArray::fromHex(text("digest").toLatin1()),
              time("sentAt"), text("lastError"), time("failedAt")};
    // A non-empty time that does not parse makes the entry damaged, while an empty one stands for
    // never.
    const bool timesRead = (status.sentAt.isValid() || text("sentAt").isEmpty())
        && (status.failedAt.isValid() || text("failedAt").isEmpty());
    // The panel name is required, since it is the key the book finds entries by.
    return !status.panel.isEmpty() && timesRead;
}

} // namespace

void StatusBook::recordSent(const QString &panel, const QString &host, const QString &frame,
                            const QByteArray &digest, const QDateTime &when)
{
    // entry() creates the panel on first use and overwrites its host every time, so a panel moved
    // to another controller shows the new address.
    PanelStatus &status = entry(panel, host);
    status.lastFrame = frame;
    status.digest = digest;
    status.sentAt = when;
}

void StatusBook::recordFailure(const QString &panel, const QString &host, const QString &error,
                               const QDateTime &when)
{
    PanelStatus &status = entry(panel, host);
    // Only the failure fields change; sentAt and the last frame stay, so describe() can show both
    // together.
    status.lastError = error;
    status.failedAt = when;
}

const PanelStatus *StatusBook::find(const QString &panel) const
{
    // A linear search by name; the book keeps names unique, so the first match is the only one.
    const auto it = std::find_if(m_panels.begin(), m_panels.end(),
                                 [&](const PanelStatus &status) { return status.panel == panel; });
    return it == m_panels.end() ? nullptr : &*it;
}

PanelStatus &StatusBook::entry(const QString &panel, const QString &host)
{
    auto it = std::find_if(m_panels.begin(), m_panels.end(),
                           [&](const PanelStatus &status) { return status.panel == panel; });
    if (it == m_panels.end()) {
        // New panels go at the end, which keeps the order in which they were first recorded.
        m_panels.push_back({});
        it = std::prev(m_panels.end());
        it->panel = panel;
    }
    it->host = host;
    return *it;
}

conversion::Status StatusBook::save(const QString &path) const
{
    QJsonArray panels;
    for (const PanelStatus &status : m_panels)
        panels.append(toJson(status));
    // The whole book is written on each save, as an object with one key, "panels", holding the
    // list.
    return writeJsonObject(path, QJsonObject{{QStringLiteral("panels"), panels}});
}

conversion::Result<StatusBook> StatusBook::load(const QString &path)
{
    // Checked first so a missing file gets its own message instead of readJsonObject's "cannot be
    // read".
    if (!QFile::exists(path))
        return statusError(path, QStringLiteral("does not exist: the frame has not sent anything yet"));
    auto read = readJsonObject(path);
    if (!read)
        return statusError(path, QString::fromStdString(read.error().message));
    const QJsonValue panels = read->value(u"panels");
    if (!panels.isArray())
        return statusError(path, QStringLiteral("is damaged (no list of panels)"));
    StatusBook book;
    for (const auto &value : panels.toArray()) {
        PanelStatus status;
        // A non-object, an entry fromJson refuses, or a repeated name rejects the whole file; the
        // count is 1-based, because the size is the number accepted so far, e.g. the third entry
        // is reported as panel 3.
        if (!value.isObject() || !fromJson(value.toObject(), status) || book.find(status.panel))
            return statusError(path, QStringLiteral("is damaged (panel %1 of the list)").arg(book.m_panels.size() + 1));
        book.m_panels.push_back(std::move(status));
    }
    return book;
}

QStringList StatusBook::describe() const
{
    QStringList lines;
    for (const PanelStatus &status : m_panels) {
        QString line = QStringLiteral("%1 (%2): ").arg(status.panel, status.host);
        line += status.sentAt.isValid()
            ? QStringLiteral("%1 sent %2").arg(status.lastFrame, status.sentAt.toString(QLatin1String(kShownTime)))
            : QStringLiteral("nothing sent yet");
        // The error part appears once any failure has been recorded, even if later sends
        // succeeded.
        if (status.failedAt.isValid())
            line += QStringLiteral("; last error %1: %2")
                        .arg(status.failedAt.toString(QLatin1String(kShownTime)), status.lastError);
        lines.push_back(line);
    }
    return lines;
}

} // namespace frame
