// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace intake {

// Consecutive decoded rows of a picture, each `rowBytes` long, the first of them
// holding source column `firstColumn`.
struct RowBand {
    int firstRow = 0;
    int rowCount = 0;
    int firstColumn = 0;
    std::size_t rowBytes = 0;
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t *> rows; // into pixels

    // Makes room for `rowCount` rows of `rowBytes`; allocates only when it grows.
    void shape(int rowCount, std::size_t rowBytes);
    const std::uint8_t *row(int i) const { return rows[std::size_t(i)]; }
};

// Hands bands from one thread that decodes them to one that uses them, through a fixed
// set of bands: the decoder waits when the user is that many bands behind.
class RowBandQueue {
public:
    explicit RowBandQueue(int bandCount);

    // Decoder's side: a band to fill (waits for one), then hand it over; close() after
    // the last one.
    RowBand *takeEmpty();
    void handOver(RowBand *band);
    void close();

    // User's side: the next filled band in order (waits for it), or null once the
    // decoder has closed the queue and every band is taken; give each back when done.
    RowBand *takeFilled();
    void giveBack(RowBand *band);

private:
    std::vector<RowBand> m_bands;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<RowBand *> m_empty;
    std::deque<RowBand *> m_filled;
    bool m_closed = false;
};

} // namespace intake
