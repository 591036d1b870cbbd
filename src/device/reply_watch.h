// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "device/request_result.h"

#include <QtGlobal>

#include <functional>

class QNetworkReply;

namespace device {

// The most of a controller's reply body that is kept; a longer reply is cut off there
// (the request ends at once, with the status and the body's beginning).
inline constexpr qsizetype kMaxReplyBodyBytes = 4 * 1024;

// Watches `reply` until it finishes or a limit of `timeouts` passes (then aborts it),
// hands the outcome to `done` on the reply's thread, exactly once, and deletes the
// reply later. `done` may start new requests.
void watchReply(QNetworkReply *reply, RequestTimeouts timeouts,
                std::function<void(const RequestResult &)> done);

} // namespace device
