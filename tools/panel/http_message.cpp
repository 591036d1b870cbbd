// SPDX-License-Identifier: GPL-3.0-or-later
#include "http_message.h"

namespace panel {

QByteArray HttpRequest::header(QByteArrayView name) const
{
    // A linear scan where the first match wins. A missing header and a header with an empty value
    // both return an empty array.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QByteArrayView reasonPhrase(int status)
{
    // Any status not listed below gets the phrase "Unknown".
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Unknown";
    }
}

QByteArray HttpResponse::serialize() const
{
    // For example, status 404 gives the status line "HTTP/1.1 404 Not Found".
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ';
    out += reasonPhrase(status);
    out += "\r\n";
    out += "Content-Type: " + contentType + "\r\n";
    // The length is taken from the body itself, so the header always matches the bytes that
    // follow.
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += body;
    return out;
}

HttpResponse textResponse(int status, QByteArrayView text)
{
    HttpResponse response;
    response.status = status;
    // A newline is appended to the text, and the content type stays at its text/plain default.
    response.body = text.toByteArray() + '\n';
    return response;
}

} // namespace panel
