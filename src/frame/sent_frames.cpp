// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame/sent_frames.h"

#include <QCryptographicHash>

namespace frame {

// Hashes exactly the span's bytes, so two frames give the same digest only when they match byte
// for byte.
QByteArray frameDigest(std::span<const std::uint8_t> frame)
{
    return QCryptographicHash::hash(QByteArrayView(frame.data(), qsizetype(frame.size())),
                                    QCryptographicHash::Sha256);
}

bool SentFrames::alreadyShows(const QString &panel, const QByteArray &digest) const
{
    const auto it = m_digests.constFind(panel);
    // A panel with nothing remembered, or an empty digest, never counts as already showing, so in
    // both cases the frame is sent.
    return it != m_digests.cend() && !digest.isEmpty() && *it == digest;
}

} // namespace frame
