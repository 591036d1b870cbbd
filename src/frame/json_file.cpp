// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame/json_file.h"

#include "conversion/frame_file.h"

#include <QFile>
#include <QJsonDocument>

#include <cstdint>
#include <span>

namespace frame {

// The error texts are written to follow the file's name in a caller's message, so they start with
// a verb phrase and never name the path themselves.
conversion::Result<QJsonObject> readJsonObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return conversion::Error{QStringLiteral("cannot be read (%1)").arg(file.errorString()).toStdString()};
    QJsonParseError parseError;
    // fromJson reports any failure through parseError, whose offset is the byte where parsing
    // stopped; that offset is what the message quotes.
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return conversion::Error{QStringLiteral("is damaged (%1 at byte %2)")
                                     .arg(parseError.errorString())
                                     .arg(parseError.offset)
                                     .toStdString()};
    // Well-formed JSON whose top level is an array or a plain value is still refused, since every
    // caller wants an object.
    if (!document.isObject())
        return conversion::Error{"is damaged (not a JSON object)"};
    return document.object();
}

conversion::Status writeJsonObject(const QString &path, const QJsonObject &object)
{
    const QByteArray bytes = QJsonDocument(object).toJson();
    // The bytes are handed over as an unsigned-byte span, and the path is turned into the local
    // file-system encoding with encodeName.
    return conversion::SaveBytesToFile(std::span(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                                 std::size_t(bytes.size())),
                                       QFile::encodeName(path).toStdString());
}

} // namespace frame
