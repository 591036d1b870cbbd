// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <span>

namespace frame {

// The SHA-256 of a frame's bytes (the 1,920,000 bytes sent to the controller): 32 bytes.
[[nodiscard]] QByteArray frameDigest(std::span<const std::uint8_t> frame);

// What each panel shows now, by the digest of the last frame it took in full, so a
// frame that is the same bytes again is not sent: e-paper keeps its picture without
// power, and each refresh flashes the panel for seconds. A send that failed part-way
// may have erased the panel, so the caller forgets that panel's frame then.
class SentFrames {
public:
    [[nodiscard]] bool alreadyShows(const QString &panel, const QByteArray &digest) const;
    void remember(const QString &panel, const QByteArray &digest) { m_digests.insert(panel, digest); }
    void forget(const QString &panel) { m_digests.remove(panel); }

private:
    QHash<QString, QByteArray> m_digests;
};

} // namespace frame
