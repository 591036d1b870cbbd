// SPDX-License-Identifier: GPL-3.0-or-later
#include "multipart_form.h"

#include <algorithm>

namespace panel {

namespace {

constexpr QByteArrayView kCrLf = "\r\n";

conversion::Error formError(const char *text)
{
    return conversion::Error{std::string("malformed multipart body: ") + text};
}

// The value of `key="..."` (or an unquoted value) inside a header's parameters.
QByteArray parameter(QByteArrayView header, QByteArrayView key)
{
    // The first piece whose key matches, ignoring case, wins; pieces without '=', such as the
    // leading media type, are skipped.
    for (const QByteArray &piece : header.toByteArray().split(';')) {
        const QByteArray item = piece.trimmed();
        const qsizetype equals = item.indexOf('=');
        if (equals < 0 || item.left(equals).trimmed().compare(key, Qt::CaseInsensitive) != 0)
            continue;
        QByteArray value = item.mid(equals + 1).trimmed();
        // Quotes are stripped only when the value both starts and ends with one.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

// Reads the header lines of one part and fills in its names.
conversion::Status readPartHead(QByteArrayView head, FormPart &part)
{
    bool disposition = false;
    // Splitting at '\n' and trimming drops the CR of each CRLF line.
    for (const QByteArray &line : head.toByteArray().split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        const qsizetype colon = trimmed.indexOf(':');
        if (colon <= 0)
            return formError("a part header line has no ':'");
        // Only content-disposition is read; any other header need only have a name before ':'. A
        // second content-disposition overwrites the names from the first.
        if (trimmed.left(colon).trimmed().compare("content-disposition", Qt::CaseInsensitive) != 0)
            continue;
        const QByteArray value = trimmed.mid(colon + 1);
        disposition = true;
        part.name = parameter(value, "name");
        part.fileName = parameter(value, "filename");
    }
    if (!disposition)
        return formError("a part has no content-disposition header");
    return conversion::success();
}

} // namespace

QByteArray formBoundary(QByteArrayView contentType)
{
    // "multipart/form-data, boundary=B" and "...; boundary=B" alike: split at either.
    QByteArray type = contentType.toByteArray();
    type.replace(',', ';');
    // With no ';' at all, end is -1: left(-1) is then the whole text and mid(0) too, so a bare
    // "multipart/form-data" matches but has no boundary parameter and yields an empty result.
    const qsizetype end = type.indexOf(';');
    if (type.left(end).trimmed().compare("multipart/form-data", Qt::CaseInsensitive) != 0)
        return {};
    return parameter(type.mid(end + 1), "boundary");
}

conversion::Result<QList<FormPart>> parseMultipartForm(QByteArrayView contentType,
                                                       QByteArrayView body)
{
    const QByteArray boundary = formBoundary(contentType);
    if (boundary.isEmpty())
        return formError("the Content-Type is not multipart/form-data with a boundary");
    // Every delimiter after the first is searched for with its leading CRLF, so that CRLF never
    // ends up in the data of the part before it.
    const QByteArray delimiter = "--" + boundary;
    const QByteArray nextDelimiter = kCrLf.toByteArray() + delimiter;

    qsizetype at = 0;
    // A preamble before the first boundary is skipped; at then points at the "--" of the first
    // delimiter.
    if (!body.startsWith(delimiter)) {
        const qsizetype first = body.indexOf(nextDelimiter);
        if (first < 0)
            return formError("the boundary does not occur in the body");
        at = first + kCrLf.size();
    }
    QList<FormPart> parts;
    while (true) {
        // At the top of each round, at points at the "--" of a delimiter.
        at += delimiter.size();
        // "--" right after the boundary marks the closing delimiter; whatever follows it is
        // ignored.
        if (body.sliced(at).startsWith("--"))
            return parts;
        if (!body.sliced(at).startsWith(kCrLf))
            return formError("a boundary line does not end in CRLF");
        at += kCrLf.size();
        // The search starts at the CRLF that ends the boundary line, so a part without headers is
        // found too: its headEnd is at - 2, the clamp below gives a zero-length head, and
        // readPartHead then fails for lack of content-disposition.
        const qsizetype headEnd = body.indexOf("\r\n\r\n", at - kCrLf.size());
        if (headEnd < 0)
            return formError("a part's headers do not end in a blank line");
        FormPart part;
        // A part without headers has its blank line right after the boundary line.
        const qsizetype headLength = std::max<qsizetype>(0, headEnd - at);
        if (const conversion::Status status = readPartHead(body.sliced(at, headLength), part); !status)
            return status.error();
        // Skips the four bytes of the blank line.
        const qsizetype dataStart = headEnd + 4;
        const qsizetype dataEnd = body.indexOf(nextDelimiter, dataStart);
        if (dataEnd < 0)
            return formError("the closing boundary is missing");
        part.data = body.sliced(dataStart, dataEnd - dataStart).toByteArray();
        parts.append(std::move(part));
        // Moves past the CRLF onto the "--" of the next delimiter, which the loop start steps
        // over.
        at = dataEnd + kCrLf.size();
    }
}

} // namespace panel
