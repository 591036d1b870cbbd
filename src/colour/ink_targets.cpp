// SPDX-License-Identifier: GPL-3.0-or-later
#include "ink_targets.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numeric>
#include <tuple>

namespace colour {

namespace {

// Mixtures are searched with each ink's share a multiple of 1 / kShareSteps.
constexpr int kShareSteps = 10;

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

std::vector<Candidate> mixtures(const InkPalette &palette, InkSet set, int steps)
{
    const Matrix adapt = adaptationTo(palette.inks[kWhiteInk]);
    const int used = set == InkSet::All ? kInkCount : 2; // black and white come first
    std::vector<Candidate> out;
    std::array<int, kInkCount> shares{};
    // Every way to split kShareSteps among the inks used, by counting in base kShareSteps + 1.
    while (true) {
        if (std::accumulate(shares.begin(), shares.end(), 0) == steps) {
            LinearRgb c;
            for (int ink = 0; ink < used; ++ink) {
                const double share = double(shares[std::size_t(ink)]) / steps;
                c.red += float(share * palette.inks[std::size_t(ink)].red);
                c.green += float(share * palette.inks[std::size_t(ink)].green);
                c.blue += float(share * palette.inks[std::size_t(ink)].blue);
            }
            const std::array<double, 3> seen = apply(adapt, {c.red, c.green, c.blue});
            std::array<int, kInkCount> fine{};
            for (int ink = 0; ink < kInkCount; ++ink)
                fine[std::size_t(ink)] = shares[std::size_t(ink)] * kShareSteps / steps;
            out.push_back({fine, c, toCielab(c), toCielab({float(seen[0]), float(seen[1]), float(seen[2])})});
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

// The candidate (of those within `reach` share steps of `near`, all when null) whose
// weighted differences are least.
const Candidate &bestTarget(const Lab &wanted, const std::vector<Candidate> &candidates, double balance,
                            const Candidate *near, int reach, std::vector<std::pair<double, int>> &bounds)
{
    bounds.clear();
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const Candidate &c = candidates[i];
        if (near) {
            int apart = 0;
            for (int ink = 0; ink < kInkCount; ++ink)
                apart += std::abs(c.shares[std::size_t(ink)] - near->shares[std::size_t(ink)]);
            if (apart > reach)
                continue;
        }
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
        const Candidate &c = candidates[std::size_t(index)];
        const double cost = balance * ciede2000(wanted, c.asShown) + (1 - balance) * ciede2000(wanted, c.adapted);
        if (cost < best) {
            best = cost;
            bestIndex = index;
        }
    }
    return candidates[std::size_t(bestIndex)];
}

} // namespace

InkTargets::InkTargets(const InkPalette &palette, InkSet set, double balance)
{
    for (int v = 0; v < 256; ++v) {
        const double position = v * (kNodes - 1) / 255.0;
        const int node = std::min(int(position), kNodes - 2);
        m_place[std::size_t(v)] = {node, float(position - node)};
    }
    // A coarse search over every mixture, then a fine one near the coarse best.
    const std::vector<Candidate> coarse = mixtures(palette, set, kShareSteps / 2);
    const std::vector<Candidate> fine = mixtures(palette, set, kShareSteps);
    const std::array<float, 256> &linear = srgbToLinearTable();
    std::vector<std::pair<double, int>> bounds;
    m_nodes.reserve(std::size_t(kNodes * kNodes * kNodes));
    for (int r = 0; r < kNodes; ++r)
        for (int g = 0; g < kNodes; ++g)
            for (int b = 0; b < kNodes; ++b) {
                const auto channel = [&](int node) { return linear[std::size_t(node * 255 / (kNodes - 1))]; };
                const Lab wanted = toCielab({channel(r), channel(g), channel(b)});
                const Candidate &start = bestTarget(wanted, coarse, balance, nullptr, 0, bounds);
                m_nodes.push_back(bestTarget(wanted, fine, balance, &start, 4, bounds).colour);
            }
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
    if (!slot)
        slot = std::make_shared<const InkTargets>(palette, set, balance);
    return slot;
}

} // namespace colour
