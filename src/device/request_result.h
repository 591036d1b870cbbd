// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <chrono>

namespace device {

// How long one request to the controller may take. Qt waits for ever by default,
// which would leave the window waiting for a controller that was unplugged.
struct RequestTimeouts {
    // Longest stretch without a byte moving either way, connecting included.
    std::chrono::milliseconds idle{10'000};
    // Longest time for the whole request, from start to the last byte of the reply.
    std::chrono::milliseconds total{60'000};
};

// How one request to the controller ended.
struct RequestResult {
    QString url;
    // True when the controller answered with a status line, whatever the status.
    bool replied = false;
    int statusCode = 0; // 0 without a reply
    // The reply's reason text (e.g. "OK"), or "Error: " + why no reply came.
    QString resultText;
    // The beginning of the reply's body, at most kMaxReplyBodyBytes (reply_watch.h).
    QByteArray body;

    // The request was made and answered with a 2xx status.
    bool succeeded() const { return replied && statusCode >= 200 && statusCode < 300; }
};

} // namespace device

Q_DECLARE_METATYPE(device::RequestResult)
