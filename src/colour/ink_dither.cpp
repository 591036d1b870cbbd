// SPDX-License-Identifier: GPL-3.0-or-later
#include "ink_dither.h"

#include "simd_dispatch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

namespace colour {

namespace {

constexpr int kPad = 2; // kernel reach beyond either end of a row

struct Working {
    float r, g, b;
};

// A working colour or an error in the matcher's fixed point (InkMatcher::fixedOf): red,
// green, blue and a spare lane that stays 0, so that a whole colour is one vector.
using Fixed = int __attribute__((vector_size(16)));

// The box's low end in each colour lane; nothing in the spare one, where an error
// weighted and summed could otherwise overflow.
constexpr Fixed kFixedLowLanes{InkMatcher::kFixedLow, InkMatcher::kFixedLow, InkMatcher::kFixedLow, 0};

// The errors of the last two rows diffused, each with kPad spare pixels at either end
// that stay 0: what the kernel sends past a row's end is dropped.
class ErrorHistory {
public:
    explicit ErrorHistory(int width)
    {
        for (std::vector<Fixed> &row : m_rows)
            row.assign(std::size_t(width) + std::size_t(2 * kPad), Fixed{});
    }
    // Row y's, written while it is diffused.
    Fixed *row(int y) { return m_rows[std::size_t(y % 2)].data() + kPad; }
    // The row's before y (0 before the first).
    const Fixed *rowBefore(int y) const { return m_rows[std::size_t((y + 1) % 2)].data() + kPad; }

private:
    std::array<std::vector<Fixed>, 2> m_rows;
};

// InkTargets with its nodes as places in the matcher's box (fixed point before rounding
// and before kFixedLow), four lanes a node, so that the interpolation blends whole nodes
// and gives fixed point at once.
class FixedTargets {
public:
    FixedTargets(const InkTargets &targets, const InkMatcher &matcher)
    {
        std::vector<Lanes> nodes;
        nodes.reserve(targets.nodes().size());
        for (const LinearRgb &node : targets.nodes()) {
            const std::array<float, 3> place = matcher.placeOf(node);
            nodes.push_back(Lanes{place[0], place[1], place[2], 0});
        }
        // The last node along blue has none above it; its step is never used.
        m_nodes.reserve(nodes.size());
        for (std::size_t i = 0; i < nodes.size(); ++i)
            m_nodes.push_back({nodes[i], i + 1 < nodes.size() ? nodes[i + 1] - nodes[i] : Lanes{}});
        const std::array<InkTargets::Place, 256> places = InkTargets::places();
        for (std::size_t v = 0; v < places.size(); ++v) {
            const InkTargets::Place &p = places[v];
            m_redNode[v] = p.node * kRedStep;
            m_greenNode[v] = p.node * kGreenStep;
            m_blueNode[v] = p.node;
            m_share[v] = Lanes{p.t, p.t, p.t, p.t};
        }
    }

    // Trilinear: along blue, then green, then red.
    Fixed operator()(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const
    {
        const Node *n = m_nodes.data() + (m_redNode[red] + m_greenNode[green] + m_blueNode[blue]);
        const Lanes &rt = m_share[red], &gt = m_share[green], &bt = m_share[blue];
        const auto alongBlue = [&](int offset) { return n[offset].place + n[offset].towardBlue * bt; };
        const auto blend = [](Lanes from, Lanes to, const Lanes &t) { return from + (to - from) * t; };
        const Lanes lowRed = blend(alongBlue(0), alongBlue(kGreenStep), gt);
        const Lanes highRed = blend(alongBlue(kRedStep), alongBlue(kRedStep + kGreenStep), gt);
        return __builtin_convertvector(blend(lowRed, highRed, rt) + 0.5f, Fixed) + kFixedLowLanes;
    }

private:
    using Lanes = float __attribute__((vector_size(16)));
    static constexpr int kGreenStep = InkTargets::kNodes;
    static constexpr int kRedStep = kGreenStep * InkTargets::kNodes;

    // For each 8-bit value, where its lower node lies along each channel and its share of
    // the upper one in every lane: a pixel's lookup then takes no multiply or shuffle.
    std::array<int, 256> m_redNode;
    std::array<int, 256> m_greenNode;
    std::array<int, 256> m_blueNode;
    std::array<Lanes, 256> m_share;
    // Each node with its step to the next along blue, worked out once: the same float
    // difference the blend would work out for every pixel.
    struct Node {
        Lanes place;
        Lanes towardBlue;
    };
    std::vector<Node> m_nodes;
};

struct PixelContext {
    const InkMatcher &matcher;
    std::array<Fixed, kInkCount> inks; // in the matcher's fixed point
};

Fixed fixedOf(const InkMatcher &matcher, const LinearRgb &c)
{
    const std::array<int, 3> f = matcher.fixedOf(c);
    return Fixed{f[0], f[1], f[2], 0};
}

inline Working toneOf(const std::uint8_t *p, const ToneTables &tone)
{
    Working c{tone.red[p[2]], tone.green[p[1]], tone.blue[p[0]]};
    if (tone.saturation != 1) {
        const float y = 0.2126729f * c.r + 0.7151522f * c.g + 0.0721750f * c.b;
        c = {y + tone.saturation * (c.r - y), y + tone.saturation * (c.g - y), y + tone.saturation * (c.b - y)};
    }
    return c;
}

// A working colour more than a box width outside the matcher's box lands on the same
// face of it after any error (which is never more than a box width), so it is moved to
// one box width outside: the diffusion's lookup then stays in the matcher's reach.
// Written as a maximum, then a minimum, of whole vectors, which the compiler turns into
// one instruction each where the target has them.
inline Fixed clampLanes(Fixed w, int lowest, int highest)
{
    const Fixed low{lowest, lowest, lowest, 0};
    const Fixed high{highest, highest, highest, 0};
    w = w > low ? w : low;
    return w < high ? w : high;
}

inline Fixed withinReach(const Fixed &w)
{
    constexpr int kWidth = InkMatcher::kFixedHigh - InkMatcher::kFixedLow;
    static_assert(InkMatcher::kReach >= 2, "a box width outside plus a box width of error");
    return clampLanes(w, InkMatcher::kFixedLow - kWidth, InkMatcher::kFixedHigh + kWidth);
}

// A pixel's working colour before any error, by the ink targets, which lie inside the box.
class TargetTone {
public:
    explicit TargetTone(const FixedTargets &targets) : m_targets(targets) {}
    Fixed operator()(const std::uint8_t *pixel) const { return m_targets(pixel[2], pixel[1], pixel[0]); }

private:
    const FixedTargets &m_targets;
};

// A pixel's working colour before any error, by the tone tables, which may reach
// outside the box.
class TableTone {
public:
    TableTone(const ToneTables &tone, const InkMatcher &matcher) : m_tone(tone), m_matcher(matcher) {}
    Fixed operator()(const std::uint8_t *pixel) const
    {
        const Working w = toneOf(pixel, m_tone);
        return withinReach(fixedOf(m_matcher, {w.r, w.g, w.b}));
    }

private:
    const ToneTables &m_tone;
    const InkMatcher &m_matcher;
};

template <typename Tone>
void toneRow(const std::uint8_t *row, int width, int bytesPerPixel, const Tone &tone, Fixed *out)
{
    for (int x = 0; x < width; ++x, row += bytesPerPixel)
        out[x] = tone(row);
}

inline void writeInk(std::uint8_t *p, std::size_t ink)
{
    const Rgb &nominal = PanelPalette[ink];
    p[0] = nominal.blue;
    p[1] = nominal.green;
    p[2] = nominal.red;
}

// Clamped into the matcher's box, so that the error cannot run away.
inline Fixed clampToBox(const Fixed &w)
{
    return clampLanes(w, InkMatcher::kFixedLow, InkMatcher::kFixedHigh);
}

// The kernel's weights in whole numbers of 1 / 2^kWeightBits, rounded; what the
// rounding leaves over goes to the first entry, so that they add up as the kernel's do.
constexpr int kWeightBits = 10;

constexpr int roundedPositive(float value)
{
    const int whole = int(value);
    return value - float(whole) >= 0.5f ? whole + 1 : whole;
}

template <const auto &Kernel>
constexpr std::array<int, Kernel.size()> roundedWeights()
{
    constexpr float kOne = 1 << kWeightBits;
    std::array<int, Kernel.size()> out{};
    float total = 0;
    int sum = 0;
    for (std::size_t i = 0; i < Kernel.size(); ++i) {
        out[i] = roundedPositive(Kernel[i].weight * kOne);
        sum += out[i];
        total += Kernel[i].weight;
    }
    out[0] += roundedPositive(total * kOne) - sum;
    return out;
}

// The rounded weights over the powers of two they all share (Floyd-Steinberg's are
// sixteenths): each rounded share of an error, (e * w + half) >> bits, stays the same
// whole number, with shorter multiplies.
template <const auto &Kernel>
struct WholeWeights {
    static constexpr int kShared = [] {
        int twos = kWeightBits - 1;
        for (const int weight : roundedWeights<Kernel>())
            twos = std::min(twos, std::countr_zero(unsigned(weight)));
        return twos;
    }();
    static constexpr int kBits = kWeightBits - kShared;
    static constexpr int kHalf = 1 << (kBits - 1);
    static constexpr int of(std::size_t i) { return roundedWeights<Kernel>()[i] >> kShared; }
};

// The kernel's entry for the pixel `dx` ahead on the row; Kernel.size() if it has none.
template <const auto &Kernel>
constexpr std::size_t entryAhead(int dx)
{
    for (std::size_t i = 0; i < Kernel.size(); ++i)
        if (Kernel[i].dx == dx && Kernel[i].dy == 0)
            return i;
    return Kernel.size();
}

// The working colours of the row after y before its own diffusion: its colours before any
// error plus every share of error that rows y and y - 1 sent it, gathered pixel by pixel.
// The weighted errors are added up before the one rounding, which is as exact as a sum
// of rounded shares and shorter; gathered in a pass of its own, the lanes of many pixels
// are worked at once. `step` is row y's direction.
template <const auto &Kernel>
inline __attribute__((always_inline)) void gatherStarts(const Fixed *tones, const Fixed *above,
                                                        const Fixed *twoAbove, int step, int width, Fixed *starts)
{
    // Entry I's source for each target pixel: one row up it ran `step`, two rows up the
    // other way, and a pixel at x sent to x + dx * its row's direction.
    std::array<const int *, Kernel.size()> sources{};
    for (std::size_t i = 0; i < Kernel.size(); ++i) {
        const KernelEntry &k = Kernel[i];
        const Fixed *const row = k.dy == 2 ? twoAbove + k.dx * step : above - k.dx * step;
        sources[i] = reinterpret_cast<const int *>(row);
    }
    // An error is at most a box width either way, and the weights add up to at most one.
    static_assert(std::int64_t(InkMatcher::kFixedHigh - InkMatcher::kFixedLow) * (1 << WholeWeights<Kernel>::kBits)
                      + WholeWeights<Kernel>::kHalf
                  <= INT32_MAX);
    const int *const from = reinterpret_cast<const int *>(tones);
    int *__restrict const to = reinterpret_cast<int *>(starts);
    for (int j = 0; j < width * int(sizeof(Fixed) / sizeof(int)); ++j) {
        int weighted = WholeWeights<Kernel>::kHalf;
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((weighted += Kernel[I].dy == 0 ? 0 : sources[I][j] * WholeWeights<Kernel>::of(I)), ...);
        }(std::make_index_sequence<Kernel.size()>{});
        to[j] = from[j] + (weighted >> WholeWeights<Kernel>::kBits);
    }
}

// What each ink takes off the next pixel's share, one channel at a time: the chain from
// match to match subtracts it from a plain register, indexed by the ink as it comes.
struct LaneShares {
    std::array<std::array<int, kInkCount>, 3> ofInk; // [lane][ink]
};

// One routine per kernel, so that its entries are constants of the inner loop. The
// diffusion works in the matcher's fixed point: the chain from one pixel's match to the
// next one's is the loop's critical path, and whole numbers take a cycle a step on it.
// The next pixel's share of the error, (clamped - ink) * weight, is rounded as
// round(clamped * weight) - floor(ink * weight): the first is ready before the ink is
// known, the second comes from a table, so the path from one match to the next is a
// load and a subtraction. It differs from rounding the difference by at most one unit
// of the fixed point, and the share is the same on every path.
// The chain itself runs on three plain registers (`lanes`); the same working colour as a
// vector (`w`) feeds the clamp and the error kept for the rows below, which may lag behind.
template <const auto &Kernel, typename Tone>
inline __attribute__((always_inline)) void diffuse(PixelView picture, const PixelContext &context, const Tone &tone)
{
    constexpr std::size_t kNext = entryAhead<Kernel>(1);
    static_assert(kNext < Kernel.size(), "the kernel gives the next pixel a share");
    using Weights = WholeWeights<Kernel>;
    constexpr int kNextWeight = Weights::of(kNext);
    static_assert(std::int64_t(InkMatcher::kFixedHigh) * kNextWeight + Weights::kHalf <= INT32_MAX);
    std::array<Fixed, kInkCount> inkNextShares;
    LaneShares laneShares;
    for (std::size_t ink = 0; ink < inkNextShares.size(); ++ink) {
        inkNextShares[ink] = (context.inks[ink] * kNextWeight) >> Weights::kBits;
        for (std::size_t lane = 0; lane < 3; ++lane)
            laneShares.ofInk[lane][ink] = inkNextShares[ink][lane];
    }
    const InkMatcher::FixedLookup nearest = context.matcher.fixedLookup();
    ErrorHistory errors(picture.width);
    // A row's colours before any error are worked out while the row before it is
    // diffused, whose chain of dependent steps leaves most of the machine idle. The
    // starting colours have one spare pixel either side, for the pixel ahead of the last:
    // mid-box, so that with any error it may get it stays within the lookup's reach.
    constexpr int kMidBox = (InkMatcher::kFixedLow + InkMatcher::kFixedHigh) / 2;
    std::vector<Fixed> starts(std::size_t(picture.width) + 2, Fixed{kMidBox, kMidBox, kMidBox, 0});
    std::vector<Fixed> nextTones(std::size_t(picture.width));
    const Fixed *const start = starts.data() + 1;
    toneRow(picture.row(0), picture.width, picture.bytesPerPixel, tone, starts.data() + 1);
    for (int y = 0; y < picture.height; ++y) {
        const bool backwards = y % 2 == 1;
        const int step = backwards ? -1 : 1;
        std::uint8_t *row = picture.row(y);
        const std::uint8_t *nextRow = y + 1 < picture.height ? picture.row(y + 1) : nullptr;
        Fixed *const errorRow = errors.row(y);
        int x = backwards ? picture.width - 1 : 0;
        // The share of the pixel before for the one after the current pixel.
        Fixed pending{};
        Fixed w = start[x];
        // Unsigned, as it indexes tables on the chain and a sign extension would add a step.
        std::size_t ink = nearest(w[0], w[1], w[2]);
        for (int i = 0; i < picture.width; ++i, x += step) {
            const Fixed clamped = clampToBox(w);
            // The next pixel's colour but for what this pixel's ink takes off.
            const Fixed ahead = start[x + step] + pending + ((clamped * kNextWeight + Weights::kHalf) >> Weights::kBits);
            // The next pixel is matched as soon as its colour is known, so that only its
            // ink, not its three lanes, waits in a register for the next round. After a
            // row's last pixel this matches the spare one, whose colour stays in reach.
            int lanes[3];
            for (std::size_t lane = 0; lane < 3; ++lane)
                lanes[lane] = ahead[lane] - laneShares.ofInk[lane][ink];
            const std::size_t nextInk = nearest(lanes[0], lanes[1], lanes[2]);
            w = ahead - inkNextShares[ink];
            const Fixed e = clamped - context.inks[ink];
            errorRow[x] = e;
            if constexpr (constexpr std::size_t kTwoAhead = entryAhead<Kernel>(2); kTwoAhead < Kernel.size())
                pending = (e * Weights::of(kTwoAhead) + Weights::kHalf) >> Weights::kBits;
            writeInk(row + std::ptrdiff_t(x) * picture.bytesPerPixel, ink);
            if (nextRow)
                nextTones[std::size_t(i)] = tone(nextRow + std::ptrdiff_t(i) * picture.bytesPerPixel);
            ink = nextInk;
        }
        if (nextRow)
            gatherStarts<Kernel>(nextTones.data(), errorRow, errors.rowBefore(y), step, picture.width,
                                 starts.data() + 1);
    }
}

// Offsets before matching: an 8 x 8 Bayer matrix or random draws, spread over the
// distance from black to white ink; none for InkMethod::Nearest.
template <typename Tone>
inline __attribute__((always_inline)) void offsetAndMatch(PixelView picture, InkMethod method,
                                                          const PixelContext &context, const Tone &tone,
                                                          ThresholdRandom &random)
{
    static constexpr std::array<std::uint8_t, 64> kBayer{
        0,  32, 8,  40, 2,  34, 10, 42, 48, 16, 56, 24, 50, 18, 58, 26, 12, 44, 4,  36, 14, 46,
        6,  38, 60, 28, 52, 20, 62, 30, 54, 22, 3,  35, 11, 43, 1,  33, 9,  41, 51, 19, 59, 27,
        49, 17, 57, 25, 15, 47, 7,  39, 13, 45, 5,  37, 63, 31, 55, 23, 61, 29, 53, 21};
    constexpr float kSpreadOfRange = 0.5f;
    const Fixed &black = context.inks[kBlackInk];
    const Fixed &white = context.inks[kWhiteInk];
    // The offset for each Bayer entry (0..63) or random draw (0..255).
    const int levels = method == InkMethod::Ordered ? 64 : 256;
    std::array<Fixed, 256> offsets{};
    if (method == InkMethod::Ordered || method == InkMethod::Random)
        for (int v = 0; v < levels; ++v) {
            const float t = kSpreadOfRange * ((float(v) + 0.5f) / float(levels) - 0.5f);
            offsets[std::size_t(v)] = Fixed{int(t * float(white[0] - black[0])), int(t * float(white[1] - black[1])),
                                            int(t * float(white[2] - black[2])), 0};
        }
    const InkMatcher::FixedLookup nearest = context.matcher.fixedLookup();
    std::vector<Fixed> tones(std::size_t(picture.width));
    for (int y = 0; y < picture.height; ++y) {
        std::uint8_t *row = picture.row(y);
        toneRow(row, picture.width, picture.bytesPerPixel, tone, tones.data());
        for (int x = 0; x < picture.width; ++x) {
            const std::size_t level = method == InkMethod::Ordered  ? kBayer[std::size_t((y % 8) * 8 + x % 8)]
                                      : method == InkMethod::Random ? random.next()
                                                                    : 0;
            const Fixed w = clampToBox(tones[std::size_t(x)] + offsets[level]);
            writeInk(row + std::ptrdiff_t(x) * picture.bytesPerPixel, nearest(w[0], w[1], w[2]));
        }
    }
}

template <typename Tone>
inline __attribute__((always_inline)) void reduce(PixelView picture, InkMethod method, const PixelContext &context,
                                                  const Tone &tone, ThresholdRandom &random)
{
    if (method == InkMethod::FloydSteinberg)
        diffuse<kFloydSteinbergWeights>(picture, context, tone);
    else if (method == InkMethod::TwelveNeighbour)
        diffuse<kTwelveNeighbourWeights>(picture, context, tone);
    else
        offsetAndMatch(picture, method, context, tone, random);
}

// The reduction for each kind of starting colour, built for AVX2 as well as the baseline:
// its loops do many more vector steps than their chain of dependent ones needs, and
// three-operand instructions and whole-lane minimum and maximum take a third of them
// away. Both builds do the same arithmetic in the same order, so their frames are the same.
PALIMAR_VECTOR_CLONES
void reduceTowardTargets(PixelView picture, InkMethod method, const PixelContext &context,
                         const FixedTargets &targets, ThresholdRandom &random)
{
    reduce(picture, method, context, TargetTone(targets), random);
}

PALIMAR_VECTOR_CLONES
void reduceByToneTables(PixelView picture, InkMethod method, const PixelContext &context, const ToneTables &tables,
                        ThresholdRandom &random)
{
    reduce(picture, method, context, TableTone(tables, context.matcher), random);
}

} // namespace

void InkDither(PixelView picture, const InkPalette &palette, const InkDitherSettings &settings,
               ThresholdRandom &random)
{
    if (picture.empty())
        return;
    const ToneTables tables = makeToneTables(picture, palette, settings.tone);
    const std::shared_ptr<const InkMatcher> matcher = InkMatcher::shared(palette, settings.inks, settings.distance);
    PixelContext context{*matcher, {}};
    for (int ink = 0; ink < kInkCount; ++ink)
        context.inks[std::size_t(ink)] = fixedOf(*matcher, palette.inks[std::size_t(ink)]);
    if (settings.tone.automatic && settings.tone.method == ToneMethod::Balanced) {
        const FixedTargets targets(*InkTargets::shared(palette, settings.inks, settings.tone.balance), *matcher);
        reduceTowardTargets(picture, settings.method, context, targets, random);
    } else {
        reduceByToneTables(picture, settings.method, context, tables, random);
    }
}

} // namespace colour
