// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "colour_space.h"
#include "ink_matcher.h"
#include "ink_palette.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace colour {

// What the diffusion aims at for each picture colour. After the eye's blur a patch of
// diffused inks shows the mean of its working colours, so the picture is seen as well as
// the colour each of its colours is sent to. That colour is a mixture of the inks (so the
// diffusion can reach it) chosen to look closest, by CIEDE2000, both to a viewer who sees
// the panel as it is and to one adapted to its paper white (who sees paper as white, and
// every ink lighter in step): `balance` of the first's difference plus the rest of the
// second's is least. Held as a lookup over sRGB, read trilinearly. Immutable once built.
class InkTargets {
public:
    static constexpr int kNodes = 17; // per channel, evenly over 0..255

    InkTargets(const InkPalette &palette, InkSet set, double balance);
    // Targets worked out before: kNodes^3 nodes, blue fastest, then green, then red.
    explicit InkTargets(std::span<const LinearRgb> nodes);

    // Targets shared by every conversion that asks for the same inks: taken from the
    // lookups worked out at build time (precomputedInkTargets) where one matches, else
    // built, which takes about 0.2 s. Thread-safe.
    [[nodiscard]] static std::shared_ptr<const InkTargets> shared(const InkPalette &palette, InkSet set,
                                                                  double balance);

    // The working colour, in linear light, for an 8-bit sRGB colour.
    [[nodiscard]] LinearRgb operator()(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const
    {
        const Place r = m_place[red], g = m_place[green], b = m_place[blue];
        LinearRgb out;
        for (int corner = 0; corner < 8; ++corner) {
            const int dr = corner >> 2, dg = (corner >> 1) & 1, db = corner & 1;
            const float weight = (dr ? r.t : 1 - r.t) * (dg ? g.t : 1 - g.t) * (db ? b.t : 1 - b.t);
            const int index = ((r.node + dr) * kNodes + g.node + dg) * kNodes + b.node + db;
            const LinearRgb &node = m_nodes[std::size_t(index)];
            out.red += weight * node.red;
            out.green += weight * node.green;
            out.blue += weight * node.blue;
        }
        return out;
    }

    // The working colour at each node, blue fastest, then green, then red.
    [[nodiscard]] const std::vector<LinearRgb> &nodes() const { return m_nodes; }

    // Where an 8-bit channel value lies among the nodes.
    struct Place {
        int node; // the lower node, 0..kNodes - 2
        float t;  // the share of the upper one
    };
    [[nodiscard]] static std::array<Place, 256> places();

private:
    std::array<Place, 256> m_place;
    std::vector<LinearRgb> m_nodes;
};

// A lookup of InkTargets worked out at build time, for the inks, set and balance given.
struct PrecomputedInkTargets {
    std::array<LinearRgb, kInkCount> inks;
    InkSet set;
    float balance;
    std::span<const LinearRgb> nodes;
};

// The built-in palettes' lookups at the default balance, made by make_ink_targets.
[[nodiscard]] std::span<const PrecomputedInkTargets> precomputedInkTargets();

} // namespace colour
