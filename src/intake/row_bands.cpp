// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/row_bands.h"

namespace intake {

void RowBand::shape(int count, std::size_t bytes)
{
    // rowCount is set even when the storage is kept, so a shorter band reuses a longer one's
    // buffer.
    rowCount = count;
    // Reuse needs the same row width; a different rowBytes lays every row pointer out again.
    if (rowBytes == bytes && rows.size() >= std::size_t(count))
        return;
    rowBytes = bytes;
    pixels.resize(bytes * std::size_t(count));
    rows.resize(std::size_t(count));
    // Recomputed after the resize, which may have moved the pixels.
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = pixels.data() + i * bytes;
}

RowBandQueue::RowBandQueue(int bandCount) : m_bands(std::size_t(bandCount))
{
    // Every band starts empty; m_bands never changes size afterwards, so these pointers stay
    // valid.
    for (RowBand &band : m_bands)
        m_empty.push_back(&band);
}

RowBand *RowBandQueue::takeEmpty()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_empty.empty(); });
    RowBand *band = m_empty.front();
    m_empty.pop_front();
    return band;
}

void RowBandQueue::handOver(RowBand *band)
{
    {
        std::lock_guard lock(m_mutex);
        m_filled.push_back(band);
    }
    // notify_all, because both sides wait on the one condition variable for different changes.
    m_changed.notify_all();
}

void RowBandQueue::close()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_changed.notify_all();
}

RowBand *RowBandQueue::takeFilled()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_filled.empty() || m_closed; });
    // Bands handed over before close() are still delivered; null comes only once the queue is
    // closed and drained.
    if (m_filled.empty())
        return nullptr;
    RowBand *band = m_filled.front();
    m_filled.pop_front();
    return band;
}

void RowBandQueue::giveBack(RowBand *band)
{
    {
        std::lock_guard lock(m_mutex);
        m_empty.push_back(band);
    }
    m_changed.notify_all();
}

} // namespace intake
