// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/streaming_resampler.h"

#include "colour/simd_dispatch.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <utility>

namespace intake {

namespace {

using AxisTaps = StreamingResampler::AxisTaps;

void addTap(AxisTaps &taps, int firstSource)
{
    taps.firstSource.push_back(firstSource);
    taps.tapCount.push_back(0);
    taps.weightOffset.push_back(int(taps.weights.size()));
}

void addWeight(AxisTaps &taps, double weight)
{
    taps.weights.push_back(float(weight));
    ++taps.tapCount.back();
}

// Reduction by area. Measured in units of 1/targetSize of a source pixel, target t
// spans [t * sourceSize, (t + 1) * sourceSize) and source pixel x spans
// [x * targetSize, (x + 1) * targetSize), so every overlap is a whole number.
void addAreaTaps(AxisTaps &taps, std::int64_t sourceSize, std::int64_t targetSize, std::int64_t t)
{
    const std::int64_t from = t * sourceSize;
    const std::int64_t to = from + sourceSize;
    const std::int64_t first = from / targetSize;
    const std::int64_t last = (to - 1) / targetSize;
    addTap(taps, int(first));
    for (std::int64_t x = first; x <= last; ++x) {
        const std::int64_t overlap = std::min((x + 1) * targetSize, to) - std::max(x * targetSize, from);
        addWeight(taps, double(overlap) / double(sourceSize));
    }
}

// Enlargement: the centre of target t lies at source position
// ((2t + 1) * sourceSize - targetSize) / (2 * targetSize), pixel centres at whole numbers.
void addBilinearTaps(AxisTaps &taps, std::int64_t sourceSize, std::int64_t targetSize, std::int64_t t)
{
    const std::int64_t numerator = (2 * t + 1) * sourceSize - targetSize;
    const std::int64_t denominator = 2 * targetSize;
    if (numerator <= 0) { // left of the first centre: repeat the edge
        addTap(taps, 0);
        addWeight(taps, 1.0);
        return;
    }
    const std::int64_t x = numerator / denominator;
    const std::int64_t remainder = numerator % denominator;
    if (x >= sourceSize - 1 || remainder == 0) {
        addTap(taps, int(std::min(x, sourceSize - 1)));
        addWeight(taps, 1.0);
        return;
    }
    const double fraction = double(remainder) / double(denominator);
    addTap(taps, int(x));
    addWeight(taps, 1.0 - fraction);
    addWeight(taps, fraction);
}

// How many targets at most take the same source pixel.
int maxOverlappingTargets(const AxisTaps &taps)
{
    int most = 0;
    int oldestOpen = 0;
    for (int i = 0; i < taps.targetCount(); ++i) {
        while (taps.lastSource(oldestOpen) < taps.firstSource[i])
            ++oldestOpen;
        most = std::max(most, i - oldestOpen + 1);
    }
    return most;
}

StreamingResampler::Range sourceRange(const AxisTaps &taps)
{
    if (taps.targetCount() == 0)
        return {};
    return {taps.firstSource.front(), taps.lastSource(taps.targetCount() - 1) + 1};
}

// The hot loops of a large reduction: one pass over every needed byte of every row.
PALIMAR_VECTOR_CLONES
void setWeighted(float *__restrict sums, const std::uint8_t *__restrict pixels, std::size_t count, float weight)
{
    for (std::size_t i = 0; i < count; ++i)
        sums[i] = weight * float(pixels[i]);
}

PALIMAR_VECTOR_CLONES
void addWeighted(float *__restrict sums, const std::uint8_t *__restrict pixels, std::size_t count, float weight)
{
    for (std::size_t i = 0; i < count; ++i)
        sums[i] += weight * float(pixels[i]);
}

std::uint8_t toByte(float value)
{
    // Clamped first, so never negative: adding a half rounds. lround would round some
    // values just under a half differently and change the bytes.
    // NOLINTNEXTLINE(bugprone-incorrect-roundings)
    return std::uint8_t(std::clamp(value, 0.0f, 255.0f) + 0.5f);
}

} // namespace

StreamingResampler::AxisTaps StreamingResampler::makeAxisTaps(int sourceSize, int targetSize,
                                                              int offset, int canvasSize)
{
    assert(sourceSize > 0 && targetSize >= 0);
    AxisTaps taps;
    const std::int64_t first = std::max<std::int64_t>(0, -std::int64_t(offset));
    const std::int64_t end = std::min<std::int64_t>(targetSize, std::int64_t(canvasSize) - offset);
    taps.firstTarget = int(first);
    for (std::int64_t t = first; t < end; ++t) {
        if (targetSize < sourceSize) {
            addAreaTaps(taps, sourceSize, targetSize, t);
        } else if (targetSize > sourceSize) {
            addBilinearTaps(taps, sourceSize, targetSize, t);
        } else {
            addTap(taps, int(t));
            addWeight(taps, 1.0);
        }
    }
    return taps;
}

StreamingResampler::StreamingResampler(int sourceWidth, int sourceHeight, const Placement &placement,
                                       colour::Image &canvas, int bytesPerPixel)
    : m_canvas(canvas),
      m_columns(makeAxisTaps(sourceWidth, placement.right - placement.left, placement.left,
                             placement.canvasWidth)),
      m_rows(makeAxisTaps(sourceHeight, placement.bottom - placement.top, placement.top,
                          placement.canvasHeight))
{
    assert(canvas.width() == placement.canvasWidth && canvas.height() == placement.canvasHeight);
    assert(bytesPerPixel == 3 || bytesPerPixel == 4);
    m_bytesPerPixel = bytesPerPixel;
    if (m_columns.targetCount() == 0 || m_rows.targetCount() == 0)
        return; // nothing of the picture lands on the canvas
    m_neededRows = sourceRange(m_rows);
    m_neededColumns = sourceRange(m_columns);
    m_canvasLeft = placement.left + m_columns.firstTarget;
    m_canvasTop = placement.top + m_rows.firstTarget;
    m_copies = sourceWidth == placement.right - placement.left && sourceHeight == placement.bottom - placement.top;
    if (m_copies)
        return; // no sums needed
    m_slotCount = maxOverlappingTargets(m_rows);
    m_slotSize = std::size_t(m_neededColumns.end - m_neededColumns.first) * std::size_t(bytesPerPixel);
    m_sums.assign(m_slotSize * std::size_t(m_slotCount), 0.0f);
}

void StreamingResampler::addRow(int y, const std::uint8_t *pixels, int firstColumn)
{
    if (y < m_neededRows.first || y >= m_neededRows.end)
        return;
    assert(firstColumn <= m_neededColumns.first);
    const std::uint8_t *needed = pixels + std::ptrdiff_t(m_neededColumns.first - firstColumn) * m_bytesPerPixel;
    if (m_copies) {
        copyRow(y, needed);
        // Row for row: the copied rows are the targets done.
        m_firstOpenTarget = y - m_neededRows.first + 1;
        reportFinishedRows();
        return;
    }

    while (m_nextTarget < m_rows.targetCount() && m_rows.firstSource[m_nextTarget] <= y)
        ++m_nextTarget;
    for (int t = m_firstOpenTarget; t < m_nextTarget; ++t) {
        const int tap = y - m_rows.firstSource[t];
        assert(tap < m_rows.tapCount[t]);
        const float weight = m_rows.weights[std::size_t(m_rows.weightOffset[t]) + std::size_t(tap)];
        accumulate(t % m_slotCount, weight, needed, /*overwrite=*/tap == 0);
    }
    const int firstOpen = m_firstOpenTarget;
    while (m_firstOpenTarget < m_nextTarget && m_rows.lastSource(m_firstOpenTarget) == y) {
        emitRow(m_firstOpenTarget, m_firstOpenTarget % m_slotCount);
        ++m_firstOpenTarget;
    }
    if (m_firstOpenTarget != firstOpen)
        reportFinishedRows();
}

void StreamingResampler::onRowsFinished(std::function<void(int endRow)> listener)
{
    m_rowsFinished = std::move(listener);
}

void StreamingResampler::finish()
{
    assert(m_neededRows.first == m_neededRows.end || m_firstOpenTarget == m_rows.targetCount());
    m_firstOpenTarget = m_rows.targetCount();
    reportFinishedRows();
}

// Once the last visible row is drawn, the rows below the picture are final too.
void StreamingResampler::reportFinishedRows()
{
    if (!m_rowsFinished)
        return;
    const int finished =
        m_firstOpenTarget == m_rows.targetCount() ? m_canvas.height() : m_canvasTop + m_firstOpenTarget;
    if (finished > m_reportedRows) {
        m_reportedRows = finished;
        m_rowsFinished(finished);
    }
}

// A target's first row overwrites what the slot held for an earlier target, which
// saves clearing the slot.
void StreamingResampler::accumulate(int slot, float weight, const std::uint8_t *pixels, bool overwrite)
{
    float *sums = m_sums.data() + m_slotSize * std::size_t(slot);
    if (overwrite)
        setWeighted(sums, pixels, m_slotSize, weight);
    else
        addWeighted(sums, pixels, m_slotSize, weight);
}

// At scale 1 every canvas pixel is one source pixel: the sums would give it back
// unchanged, so it is copied straight away.
void StreamingResampler::copyRow(int y, const std::uint8_t *pixels)
{
    std::uint8_t *out = m_canvas.row(m_canvasTop + y - m_neededRows.first) + std::ptrdiff_t(m_canvasLeft) * 4;
    const int count = m_neededColumns.end - m_neededColumns.first;
    const int step = m_bytesPerPixel;
    for (int x = 0; x < count; ++x, out += 4, pixels += step) {
        out[0] = pixels[0];
        out[1] = pixels[1];
        out[2] = pixels[2];
        out[3] = 0xFF;
    }
}

void StreamingResampler::emitRow(int target, int slot)
{
    const float *sums = m_sums.data() + m_slotSize * std::size_t(slot);
    const int step = m_bytesPerPixel;
    std::uint8_t *out = m_canvas.row(m_canvasTop + target) + std::ptrdiff_t(m_canvasLeft) * 4;
    for (int c = 0; c < m_columns.targetCount(); ++c, out += 4) {
        const float *from = sums + std::ptrdiff_t(m_columns.firstSource[c] - m_neededColumns.first) * step;
        const float *weight = m_columns.weights.data() + m_columns.weightOffset[c];
        float blue = 0, green = 0, red = 0;
        for (int k = 0; k < m_columns.tapCount[c]; ++k, from += step) {
            blue += weight[k] * from[0];
            green += weight[k] * from[1];
            red += weight[k] * from[2];
        }
        out[0] = toByte(blue);
        out[1] = toByte(green);
        out[2] = toByte(red);
        out[3] = 0xFF;
    }
}

} // namespace intake
