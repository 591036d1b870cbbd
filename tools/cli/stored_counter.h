// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

namespace cli {

// The photo id counter `imcnt` in the settings the window and `palimar-cli run` share
// (frame/stored_settings.h), so each goes on from the other's last photo. Only the
// counter is touched: the controller address stays the window's.
struct StoredCounter {
    qint64 value = 0;
    QString problem; // set when a stored value was of the wrong kind and `value` is the fallback
};

// The stored counter, sign-extended from its 32 bits, or `fallback` when none is stored.
[[nodiscard]] StoredCounter loadStoredPhotoId(qint64 fallback);

// Stores the counter's low 32 bits.
void saveStoredPhotoId(qint64 counter);

// The file `palimar-cli run` writes its panels' status to and `palimar-cli status` reads.
inline constexpr const char *kFrameStatusFileName = "palimar-frame-status.json";

} // namespace cli
