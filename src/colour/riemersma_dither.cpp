// SPDX-License-Identifier: GPL-3.0-or-later
#include "riemersma_dither.h"

#include "riemersma_paths.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <vector>

// Frames must come out the same on every machine: float arithmetic has to be done
// in float, not in a wider format (as x87 code would).
static_assert(FLT_EVAL_METHOD == 0, "float expressions must be evaluated in float");
#ifdef __FAST_MATH__
#error "the serpentine routine relies on exact IEEE rounding; build it without -ffast-math"
#endif

namespace colour {

Rgb QuantiseMono(Rgb adjusted)
{
    const int mean = (adjusted.red + adjusted.green + adjusted.blue) / 3;
    const std::uint8_t v = mean > 128 ? 255 : 0;
    return {v, v, v};
}

Rgb QuantiseChannels(Rgb adjusted)
{
    const auto bit = [](std::uint8_t c) { return std::uint8_t(c > 118 ? 255 : 0); };
    return {bit(adjusted.red), bit(adjusted.green), bit(adjusted.blue)};
}

namespace {

// The routine is arranged for speed, not as the kernel table reads: the error a
// pixel receives is gathered rather than scattered. What a pixel receives, and in
// which order, is the same; RiemersmaDither's tests hold it to a plain scattering
// version bit for bit.
//
// Offsets below run in scan direction: -1 is the pixel visited just before, +1 the
// one after. Same row: 0.05 from the pixel two back (entry 4), then 0.25 from the one
// just before (entry 0). Entry 10 lands on a pixel already visited and entry 11
// points upward, so neither reaches a pixel and neither is applied.
constexpr float kTwoBack = ErrorKernel[4].weight;
constexpr float kOneBack = ErrorKernel[0].weight;
static_assert(ErrorKernel[4].dx == 2 && ErrorKernel[4].dy == 0);
static_assert(ErrorKernel[0].dx == 1 && ErrorKernel[0].dy == 0);
static_assert(ErrorKernel[10].dx == -1 && ErrorKernel[10].dy == 0);
static_assert(ErrorKernel[11].dy < 0);
// A power of two: 0.25 * error is exact as a float.
static_assert(kOneBack == 0.25f);

// The row below receives from five pixels of this row, in the order they are
// visited, each applying its entries in table order. Entries with dy = 2 land in the
// row directly below too, but only while a second row below exists.
struct Incoming {
    int entry;
    int from; // giving pixel's offset from the receiving column, in scan direction
    bool twoRowsBelow;
};
constexpr std::array<Incoming, 8> kFromRowAbove{{
    {9, -2, false},
    {3, -1, false},
    {8, -1, true},
    {2, 0, false},
    {7, 0, true},
    {1, 1, false},
    {6, 1, true},
    {5, 2, false},
}};

constexpr bool fromRowAboveMatchesKernel()
{
    for (const Incoming &in : kFromRowAbove) {
        const KernelEntry &k = ErrorKernel[std::size_t(in.entry)];
        if (k.dx != -in.from || k.dy != (in.twoRowsBelow ? 2 : 1))
            return false;
    }
    return true;
}
static_assert(fromRowAboveMatchesKernel());

// Why a fused multiply-add may stand in for the double arithmetic: every error is
// an integer within -255..255 and every weight is a float no finer than 2^-29
// (0.02 and 0.03 are the finest), so every product, and every float formed from
// sums of them, is a whole multiple of 2^-29; and as the weights add up to little
// more than 1, every value stays below 2^9 in magnitude. Each sum taken in double
// (53 bits) is therefore exact, and rounding it to float is the single rounding a
// fused multiply-add makes. Where there is no fused instruction the double form is
// used, which is what the fused one equals.
constexpr bool weightsAreWholeMultiplesOf2To29()
{
    double total = 0;
    for (const KernelEntry &k : ErrorKernel) {
        const double scaled = double(k.weight) * 536870912.0; // 2^29
        if (scaled != double(std::int64_t(scaled)))
            return false;
        total += double(k.weight);
    }
    return 255 * total < 512;
}
static_assert(weightsAreWholeMultiplesOf2To29());

template <bool Fused>
[[gnu::always_inline]] inline float addShare(float sum, float error, float weight)
{
    if constexpr (Fused)
        return std::fma(error, weight, sum);
    else
        return float(double(sum) + double(error) * double(weight));
}

using ChannelRows = detail::RiemersmaErrorRows::Channel;

// Two zero columns on either side of `given` let the kernel reach past the edges:
// adding a zero share leaves a float as it is.
constexpr int kMargin = 2;

// Error waiting for pixel (x, y + 1), gathered from row y. There is no chain from
// pixel to pixel here, so the loop vectorises. `given` points at column 0 of row y.
template <bool Fused, int Direction, bool TwoRowsBelow>
[[gnu::always_inline]] inline void gatherRow(const float *given, float *waiting, int width)
{
    for (int x = 0; x < width; ++x) {
        float sum = 0.0f;
        for (const Incoming &in : kFromRowAbove) {
            if (in.twoRowsBelow && !TwoRowsBelow)
                continue;
            sum = addShare<Fused>(sum, given[x + Direction * in.from],
                                  ErrorKernel[std::size_t(in.entry)].weight);
        }
        waiting[x] = sum;
    }
}

template <bool Fused, int Direction>
[[gnu::always_inline]] inline void gatherRowBelow(const std::array<ChannelRows, 3> &scanned,
                                                  std::array<ChannelRows, 3> &below, int width,
                                                  bool twoRowsBelow)
{
    for (std::size_t c = 0; c < 3; ++c) {
        const float *given = scanned[c].given.data() + kMargin;
        float *waiting = below[c].waiting.data();
        if (twoRowsBelow)
            gatherRow<Fused, Direction, true>(given, waiting, width);
        else
            gatherRow<Fused, Direction, false>(given, waiting, width);
    }
}

// The adjusted channel is channel + waiting error rounded half to even, taken
// before the clamp as s. Adding 1.5 * 2^23 + channel to the float error rounds the
// exact sum once, to an integer, halves to even (under the default rounding mode),
// and leaves s in the low bits of the result; the sum formed in double would be
// exact and round the same. Each pixel's error waits on the one before it, so this
// chain sets the speed of the scan: everything that follows from s is looked up.
constexpr float kRoundingBias = 12582912.0f;
const std::int32_t kRoundingBiasBits = std::bit_cast<std::int32_t>(kRoundingBias);

// Every error is within -255..255, and the weights reaching one pixel add up to 1.0
// (0.70 from the row above, 0.30 from its own row), so s lies within -256..511.
constexpr int kLowestSum = -512;
constexpr int kSums = 1024;

struct SumTables {
    std::array<std::uint8_t, kSums> clamped{}; // the adjusted channel
    std::array<std::uint8_t, kSums> out{};     // QuantiseChannels of it
    std::array<float, kSums> error{};          // adjusted - out
    std::array<float, kSums> quarterError{};   // 0.25 * error, exact
    // The same where the pixel's mean decides: by whether it became white.
    std::array<float, kSums> errorMono[2]{};
    std::array<float, kSums> quarterErrorMono[2]{};
    std::array<float, 256> bias{};             // kRoundingBias + channel, exact
};

const SumTables &sumTables()
{
    static const SumTables tables = [] {
        SumTables t;
        for (int i = 0; i < kSums; ++i) {
            const auto adjusted = std::uint8_t(std::clamp(i + kLowestSum, 0, 255));
            const std::uint8_t out = QuantiseChannels({adjusted, adjusted, adjusted}).red;
            t.clamped[std::size_t(i)] = adjusted;
            t.out[std::size_t(i)] = out;
            t.error[std::size_t(i)] = float(int(adjusted) - int(out));
            t.quarterError[std::size_t(i)] = kOneBack * t.error[std::size_t(i)];
            for (int white = 0; white < 2; ++white) {
                const float error = float(int(adjusted) - (white ? 255 : 0));
                t.errorMono[white][std::size_t(i)] = error;
                t.quarterErrorMono[white][std::size_t(i)] = kOneBack * error;
            }
        }
        for (int channel = 0; channel < 256; ++channel)
            t.bias[std::size_t(channel)] = kRoundingBias + float(channel);
        return t;
    }();
    return tables;
}

// Index into SumTables of channel + error, rounded half to even.
[[gnu::always_inline]] inline std::size_t sumIndex(const SumTables &tables, std::uint8_t channel,
                                                   float error)
{
    const float biased = error + tables.bias[channel];
    const int index = std::bit_cast<std::int32_t>(biased) - kRoundingBiasBits - kLowestSum;
    assert(index >= 0 && index < kSums);
    return std::size_t(index);
}

// One row's scan. Channel c is red, green, blue for c = 0, 1, 2, stored in byte
// 2 - c of a pixel.
template <bool Fused, int Direction, int BytesPerPixel, bool BlackAndWhite>
class RowScan {
public:
    RowScan(std::uint8_t *row, std::array<ChannelRows, 3> &rows)
        : m_row(row)
        , m_tables(sumTables())
    {
        for (std::size_t c = 0; c < 3; ++c) {
            m_waiting[c] = rows[c].waiting.data();
            m_given[c] = rows[c].given.data() + kMargin;
        }
    }

    [[gnu::always_inline]] void visit(int x)
    {
        std::uint8_t *pixel = m_row + x * BytesPerPixel;
        std::size_t sums[3];
        for (int c = 0; c < 3; ++c) {
            // The row above's share plus 0.05 from the pixel two back, then 0.25 from
            // the pixel just before: a float plus an exact float rounds once, as
            // the double sum would.
            const float fromRow =
                addShare<Fused>(m_waiting[c][x], m_given[c][x - 2 * Direction], kTwoBack);
            sums[c] = sumIndex(m_tables, pixel[2 - c], fromRow + m_oneBack[c]);
        }
        if constexpr (BlackAndWhite) {
            const std::uint8_t out = QuantiseMono({m_tables.clamped[sums[0]],
                                                   m_tables.clamped[sums[1]],
                                                   m_tables.clamped[sums[2]]})
                                         .red;
            const int white = out != 0;
            for (int c = 0; c < 3; ++c) {
                m_oneBack[c] = m_tables.quarterErrorMono[white][sums[c]];
                m_given[c][x] = m_tables.errorMono[white][sums[c]];
                pixel[2 - c] = out;
            }
        } else {
            for (int c = 0; c < 3; ++c) {
                m_oneBack[c] = m_tables.quarterError[sums[c]];
                m_given[c][x] = m_tables.error[sums[c]];
                pixel[2 - c] = m_tables.out[sums[c]];
            }
        }
    }

private:
    std::uint8_t *m_row;
    const SumTables &m_tables;
    const float *m_waiting[3];
    float *m_given[3];
    float m_oneBack[3] = {0.0f, 0.0f, 0.0f}; // 0.25 * error of the pixel just before
};

template <bool Fused, int Direction, int BytesPerPixel, bool BlackAndWhite>
[[gnu::always_inline]] inline void scanRow(std::uint8_t *row, int width,
                                           std::array<ChannelRows, 3> &rows)
{
    RowScan<Fused, Direction, BytesPerPixel, BlackAndWhite> scan(row, rows);
    if constexpr (Direction > 0)
        for (int x = 0; x < width; ++x)
            scan.visit(x);
    else
        for (int x = width - 1; x >= 0; --x)
            scan.visit(x);
}

// Rows [firstRow, endRow) of the picture; `errors` holds what the rows before left
// waiting.
template <bool Fused, int BytesPerPixel, bool BlackAndWhite>
[[gnu::always_inline]] inline void ditherRows(const PixelView &picture, detail::RiemersmaErrorRows &errors,
                                              int firstRow, int endRow)
{
    const int w = picture.width;
    const int h = picture.height;
    for (int y = firstRow; y < endRow; ++y) {
        auto &current = errors.rows[y % 2];
        auto &below = errors.rows[(y + 1) % 2];
        const bool leftToRight = y % 2 == 0;
        if (leftToRight)
            scanRow<Fused, 1, BytesPerPixel, BlackAndWhite>(picture.row(y), w, current);
        else
            scanRow<Fused, -1, BytesPerPixel, BlackAndWhite>(picture.row(y), w, current);
        if (y + 1 == h)
            break;
        if (leftToRight)
            gatherRowBelow<Fused, 1>(current, below, w, y + 2 < h);
        else
            gatherRowBelow<Fused, -1>(current, below, w, y + 2 < h);
    }
}

template <bool Fused>
[[gnu::always_inline]] inline void ditherAnyRows(const PixelView &picture, bool blackAndWhite,
                                                 detail::RiemersmaErrorRows &errors, int firstRow,
                                                 int endRow)
{
    if (picture.empty())
        return;
    if (picture.bytesPerPixel == 3) {
        if (blackAndWhite)
            ditherRows<Fused, 3, true>(picture, errors, firstRow, endRow);
        else
            ditherRows<Fused, 3, false>(picture, errors, firstRow, endRow);
    } else {
        if (blackAndWhite)
            ditherRows<Fused, 4, true>(picture, errors, firstRow, endRow);
        else
            ditherRows<Fused, 4, false>(picture, errors, firstRow, endRow);
    }
}

} // namespace

namespace detail {

RiemersmaErrorRows::RiemersmaErrorRows(int width)
{
    for (auto &set : rows)
        for (Channel &channel : set) {
            channel.waiting.assign(std::size_t(std::max(width, 0)), 0.0f); // row 0 has nothing waiting
            channel.given.assign(std::size_t(std::max(width, 0)) + 2 * kMargin, 0.0f);
        }
}

void riemersmaRowsPortable(PixelView picture, bool blackAndWhite, RiemersmaErrorRows &errors, int firstRow,
                           int endRow)
{
    ditherAnyRows<false>(picture, blackAndWhite, errors, firstRow, endRow);
}

void riemersmaDitherPortable(PixelView picture, bool blackAndWhite)
{
    RiemersmaErrorRows errors(picture.width);
    riemersmaRowsPortable(picture, blackAndWhite, errors, 0, picture.height);
}

#if PALIMAR_RIEMERSMA_FUSED
PALIMAR_RIEMERSMA_FUSED_TARGET
void riemersmaRowsFused(PixelView picture, bool blackAndWhite, RiemersmaErrorRows &errors, int firstRow,
                        int endRow)
{
    ditherAnyRows<true>(picture, blackAndWhite, errors, firstRow, endRow);
}

void riemersmaDitherFused(PixelView picture, bool blackAndWhite)
{
    RiemersmaErrorRows errors(picture.width);
    riemersmaRowsFused(picture, blackAndWhite, errors, 0, picture.height);
}

bool riemersmaFusedAvailable()
{
#if defined(__x86_64__) && !defined(__FMA__)
    static const bool available =
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return available;
#else
    return true;
#endif
}
#endif

} // namespace detail

RiemersmaScan::RiemersmaScan(PixelView picture, bool blackAndWhite)
    : m_picture(picture), m_blackAndWhite(blackAndWhite), m_errors(picture.width)
{
}

void RiemersmaScan::scanRowsBefore(int endRow)
{
    assert(endRow <= m_picture.height || m_picture.empty());
    if (endRow <= m_nextRow)
        return;
#if PALIMAR_RIEMERSMA_FUSED
    if (detail::riemersmaFusedAvailable())
        detail::riemersmaRowsFused(m_picture, m_blackAndWhite, m_errors, m_nextRow, endRow);
    else
        detail::riemersmaRowsPortable(m_picture, m_blackAndWhite, m_errors, m_nextRow, endRow);
#else
    detail::riemersmaRowsPortable(m_picture, m_blackAndWhite, m_errors, m_nextRow, endRow);
#endif
    m_nextRow = endRow;
}

void RiemersmaDither(PixelView picture, bool blackAndWhite)
{
    RiemersmaScan scan(picture, blackAndWhite);
    scan.scanRowsBefore(picture.height);
}

} // namespace colour
