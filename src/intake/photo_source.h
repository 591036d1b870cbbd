// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversion/result.h"

#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <optional>

namespace intake {

// The stock-photo site's image host. Tests and mirrors replace it (--photo-base,
// PALIMAR_PHOTO_BASE); the path below it never changes.
inline constexpr const char *kDefaultPhotoBase = "https://images.pexels.com";
// The caption of the stock-photo menu items begins with the site's domain.
inline constexpr const char *kPhotoSiteName = "pexels.com";
inline constexpr const char *kPhotoBaseVariable = "PALIMAR_PHOTO_BASE";
// Checks that `base` is an http or https address of a host alone (a port is allowed,
// a path, query, fragment or user name is not) and returns it without a trailing "/".
[[nodiscard]] conversion::Result<QString> checkedPhotoBase(const QString &base);

// PALIMAR_PHOTO_BASE, checked, when it is set and not empty; else kDefaultPhotoBase.
// A value checkedPhotoBase() refuses is an error, never a silent fall-back to the
// real site.
[[nodiscard]] conversion::Result<QString> photoBaseFromEnvironment();

// base + "/photos/" + id + "/pexels-photo-" + id + ".jpeg", the id in decimal with a
// leading "-" when negative. `base` is a value checkedPhotoBase() accepted.
[[nodiscard]] QString photoAddress(qint64 id, const QString &base = QString::fromLatin1(kDefaultPhotoBase));

// The four stepping actions (F1..F4) and the download-convert-step command
// (`fotarin1Click`), which looks at the current id first.
enum class PhotoStep {
    Forward1,  // Action1Execute, F1
    Forward10, // Action2Execute, F2
    Forward50, // Action3Execute, F3
    Back1,     // Action4Execute, F4
    Current,   // fotarin1Click
};

// The id the command looks at first: the counter moved by the command's own step.
[[nodiscard]] qint64 firstPhotoId(PhotoStep step, qint64 counter);

// After a failed download of `failedId`, the command that runs next and the id it
// looks at. F1..F3 add 1 and hand over to F1, which adds 1 again (failedId + 2, as
// Forward1); F4 subtracts 1 and runs itself again (failedId - 2); `fotarin1Click`
// adds 1 and runs itself again (failedId + 1).
struct PhotoRetry {
    PhotoStep step;
    qint64 id;
};
[[nodiscard]] PhotoRetry retryAfterFailure(PhotoStep step, qint64 failedId);

// The window title after a stepping action: "Palimar " + id + " +1" / " +10" / " +50" /
// " -1". Empty for Current, which leaves the title alone.
[[nodiscard]] QString stepTitle(PhotoStep step, qint64 id);

// F1..F3 set the title before downloading; F4 only once the photo has been loaded.
[[nodiscard]] inline bool titleBeforeDownload(PhotoStep step)
{
    return step == PhotoStep::Forward1 || step == PhotoStep::Forward10 || step == PhotoStep::Forward50;
}

// The counter is stored as its low 32 bits and read back sign-extended, so ids
// outside the signed 32-bit range come back wrapped (2147483648 -> -2147483648).
[[nodiscard]] inline qint32 storedPhotoId(qint64 counter) { return static_cast<qint32>(counter); }

// A stored counter read back: a 32-bit number (as a number, or as the text an editor
// leaves), sign-extended; nothing for a value of any other kind.
[[nodiscard]] std::optional<qint64> readStoredPhotoId(const QVariant &stored);

} // namespace intake
