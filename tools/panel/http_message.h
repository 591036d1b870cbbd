// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

namespace panel {

struct HttpRequest {
    QByteArray method; // "GET", "POST", ...
    QByteArray target; // as sent, e.g. "/view2" (or "http://host/view2" through a proxy)
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The first header of that name (compared without case), empty if absent.
    QByteArray header(QByteArrayView name) const;
};

struct HttpResponse {
    int status = 200;
    QByteArray contentType = "text/plain; charset=utf-8";
    QByteArray body;

    // The whole response as sent; always "Connection: close", one request a connection.
    QByteArray serialize() const;
};

// A plain-text response, e.g. textResponse(400, "the frame must be ...").
HttpResponse textResponse(int status, QByteArrayView text);

// The standard reason phrase of the statuses we send.
QByteArrayView reasonPhrase(int status);

} // namespace panel
