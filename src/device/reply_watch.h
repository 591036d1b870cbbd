// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "device/request_result.h"

#include <functional>

class QNetworkReply;

namespace device {

// Watches `reply` until it finishes or a limit of `timeouts` passes (then aborts it),
// hands the outcome to `done` on the reply's thread, exactly once, and deletes the
// reply later. `done` may start new requests.
void watchReply(QNetworkReply *reply, RequestTimeouts timeouts,
                std::function<void(const RequestResult &)> done);

} // namespace device
