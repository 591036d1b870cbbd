// SPDX-License-Identifier: GPL-3.0-or-later
#include "ink_targets.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <map>
#include <mutex>
#include <numeric>
#include <tuple>

namespace colour {

namespace {

// Mixtures are searched with each ink's share a multiple of 1 / kShareSteps.
constexpr int kShareSteps = 20;
// The coarse search that starts each run of nodes uses steps of 1 / kCoarseSteps.
constexpr int kCoarseSteps = 5;

struct Candidate {
    std::array<int, kInkCount> shares; // in 1 / kShareSteps
    LinearRgb colour;   // as the panel shows it
    Lab asShown;        // CIELAB as the panel shows it
    Lab adapted;        // CIELAB for a viewer adapted to the paper white
};

using Matrix = std::array<std::array<double, 3>, 3>;

Matrix multiply(const Matrix &p, const Matrix &q)
{
    Matrix out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                out[i][j] += p[i][k] * q[k][j];
    return out;
}

std::array<double, 3> apply(const Matrix &m, const std::array<double, 3> &v)
{
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// Linear sRGB to linear sRGB as seen by a viewer adapted to `paper`: a von Kries scaling
// in the Bradford cone space that takes the paper to the D65 white.
Matrix adaptationTo(const LinearRgb &paper)
{
    static constexpr Matrix kToXyz{{{0.4124564, 0.3575761, 0.1804375},
                                    {0.2126729, 0.7151522, 0.0721750},
                                    {0.0193339, 0.1191920, 0.9503041}}};
    static constexpr Matrix kFromXyz{{{3.2404542, -1.5371385, -0.4985314},
                                      {-0.9692660, 1.8760108, 0.0415560},
                                      {0.0556434, -0.2040259, 1.0572252}}};
    static constexpr Matrix kBradford{{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
    static constexpr Matrix kFromBradford{{{0.9869929, -0.1470543, 0.1599627},
                                           {0.4323053, 0.5183603, 0.0492912},
                                           {-0.0085287, 0.0400428, 0.9684867}}};
    const std::array<double, 3> source = apply(multiply(kBradford, kToXyz), {paper.red, paper.green, paper.blue});
    const std::array<double, 3> white = apply(kBradford, {0.95047, 1.0, 1.08883});
    Matrix scale{};
    for (int i = 0; i < 3; ++i)
        scale[i][i] = white[std::size_t(i)] / source[std::size_t(i)];
    return multiply(kFromXyz, multiply(kFromBradford, multiply(scale, multiply(kBradford, kToXyz))));
}

// Makes the candidate for shares of the inks, in 1 / kShareSteps.
struct Mixer {
    Mixer(const InkPalette &palette, InkSet set)
        : inks(palette.inks), adapt(adaptationTo(palette.inks[kWhiteInk])),
          used(set == InkSet::All ? kInkCount : 2) // black and white come first
    {
    }
    Candidate operator()(const std::array<int, kInkCount> &shares) const
    {
        LinearRgb c;
        for (int ink = 0; ink < used; ++ink) {
            const float share = float(shares[std::size_t(ink)]) / kShareSteps;
            c.red += share * inks[std::size_t(ink)].red;
            c.green += share * inks[std::size_t(ink)].green;
            c.blue += share * inks[std::size_t(ink)].blue;
        }
        const std::array<double, 3> seen = apply(adapt, {c.red, c.green, c.blue});
        return {shares, c, toCielab(c), toCielab({float(seen[0]), float(seen[1]), float(seen[2])})};
    }
    std::array<LinearRgb, kInkCount> inks;
    Matrix adapt;
    int used;
};

double costOf(const Lab &wanted, const Candidate &c, double balance)
{
    return balance * ciede2000(wanted, c.asShown) + (1 - balance) * ciede2000(wanted, c.adapted);
}

// Every mixture whose shares are multiples of 1 / `steps`.
std::vector<Candidate> mixtures(const Mixer &mix, int steps)
{
    const int used = mix.used;
    std::vector<Candidate> out;
    std::array<int, kInkCount> shares{};
    // Every way to split kShareSteps among the inks used, by counting in base kShareSteps + 1.
    while (true) {
        if (std::accumulate(shares.begin(), shares.end(), 0) == steps) {
            std::array<int, kInkCount> fine{};
            for (int ink = 0; ink < kInkCount; ++ink)
                fine[std::size_t(ink)] = shares[std::size_t(ink)] * kShareSteps / steps;
            out.push_back(mix(fine));
        }
        int digit = 0;
        while (digit < used && ++shares[std::size_t(digit)] > steps)
            shares[std::size_t(digit++)] = 0;
        if (digit == used)
            return out;
    }
}

// CIEDE2000's lightness term alone: never more than the whole difference.
double lightnessDifference(double l1, double l2)
{
    const double mean = (l1 + l2) / 2 - 50;
    return std::abs(l1 - l2) / (1 + 0.015 * mean * mean / std::sqrt(20 + mean * mean));
}

// The candidate whose weighted differences are least, searched over all of them.
const Candidate &bestOf(const Lab &wanted, const std::vector<Candidate> &candidates, double balance,
                        std::vector<std::pair<double, int>> &bounds)
{
    bounds.clear();
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const Candidate &c = candidates[i];
        bounds.emplace_back(balance * lightnessDifference(wanted.L, c.asShown.L)
                                + (1 - balance) * lightnessDifference(wanted.L, c.adapted.L),
                            int(i));
    }
    std::sort(bounds.begin(), bounds.end());
    double best = INFINITY;
    int bestIndex = bounds.front().second;
    for (const auto &[bound, index] : bounds) {
        if (bound >= best)
            break;
        const double cost = costOf(wanted, candidates[std::size_t(index)], balance);
        if (cost < best) {
            best = cost;
            bestIndex = index;
        }
    }
    return candidates[std::size_t(bestIndex)];
}

// From `start`, moves one share step from one ink to another while that lowers the cost.
Candidate descend(const Lab &wanted, Candidate start, const Mixer &mix, double balance)
{
    double best = costOf(wanted, start, balance);
    for (bool moved = true; moved;) {
        moved = false;
        const std::array<int, kInkCount> from = start.shares;
        for (int give = 0; give < mix.used; ++give) {
            if (from[std::size_t(give)] == 0)
                continue;
            for (int take = 0; take < mix.used; ++take) {
                if (take == give)
                    continue;
                std::array<int, kInkCount> shares = from;
                --shares[std::size_t(give)];
                ++shares[std::size_t(take)];
                const Candidate c = mix(shares);
                const double cost = costOf(wanted, c, balance);
                if (cost < best) {
                    best = cost;
                    start = c;
                    moved = true;
                }
            }
        }
    }
    return start;
}

} // namespace

std::array<InkTargets::Place, 256> InkTargets::places()
{
    std::array<Place, 256> out{};
    for (int v = 0; v < 256; ++v) {
        const double position = v * (kNodes - 1) / 255.0;
        const int node = std::min(int(position), kNodes - 2);
        out[std::size_t(v)] = {node, float(position - node)};
    }
    return out;
}

InkTargets::InkTargets(std::span<const LinearRgb> nodes) : m_place(places()), m_nodes(nodes.begin(), nodes.end())
{
    assert(nodes.size() == std::size_t(kNodes) * kNodes * kNodes);
}

InkTargets::InkTargets(const InkPalette &palette, InkSet set, double balance) : m_place(places())
{
    // Each node starts from the best of a coarse search (on the first node of a run) or
    // of its neighbours' results, and descends in fine steps from there.
    const Mixer mix(palette, set);
    const std::vector<Candidate> coarse = mixtures(mix, kCoarseSteps);
    std::vector<std::pair<double, int>> bounds;
    std::vector<Candidate> found;
    constexpr int kNodeCount = kNodes * kNodes * kNodes;
    found.reserve(std::size_t(kNodeCount));
    const auto index = [](int r, int g, int b) {
        const int node = (r * kNodes + g) * kNodes + b;
        return std::size_t(node);
    };
    for (int r = 0; r < kNodes; ++r)
        for (int g = 0; g < kNodes; ++g)
            for (int b = 0; b < kNodes; ++b) {
                const auto channel = [](int node) { return float(srgbToLinear(double(node) / (kNodes - 1))); };
                const Lab wanted = toCielab({channel(r), channel(g), channel(b)});
                Candidate start = b == 0 ? bestOf(wanted, coarse, balance, bounds) : found[index(r, g, b - 1)];
                for (const std::size_t other : {g > 0 ? index(r, g - 1, b) : SIZE_MAX, r > 0 ? index(r - 1, g, b) : SIZE_MAX})
                    if (other != SIZE_MAX && costOf(wanted, found[other], balance) < costOf(wanted, start, balance))
                        start = found[other];
                found.push_back(descend(wanted, start, mix, balance));
            }
    m_nodes.reserve(found.size());
    for (const Candidate &c : found)
        m_nodes.push_back(c.colour);
}

std::shared_ptr<const InkTargets> InkTargets::shared(const InkPalette &palette, InkSet set, double balance)
{
    using Key = std::tuple<std::string, std::vector<float>, InkSet, double>;
    static std::mutex mutex;
    static std::map<Key, std::shared_ptr<const InkTargets>> built;
    std::vector<float> inks;
    for (const LinearRgb &c : palette.inks)
        inks.insert(inks.end(), {c.red, c.green, c.blue});
    const std::lock_guard lock(mutex);
    std::shared_ptr<const InkTargets> &slot = built[Key{palette.name, inks, set, balance}];
    if (slot)
        return slot;
    for (const PrecomputedInkTargets &p : precomputedInkTargets())
        if (p.set == set && double(p.balance) == balance && sameInks(p.inks, palette.inks))
            return slot = std::make_shared<const InkTargets>(p.nodes);
    return slot = std::make_shared<const InkTargets>(palette, set, balance);
}

} // namespace colour
