// SPDX-License-Identifier: GPL-3.0-or-later
#include "ink_palette.h"

#include <algorithm>
#include <utility>

namespace colour {

Rgb InkPalette::shown(int ink) const
{
    const LinearRgb &c = inks[std::size_t(ink)];
    return {linearToSrgb8(c.red), linearToSrgb8(c.green), linearToSrgb8(c.blue)};
}

std::array<Rgb, 7> InkPalette::codeColours() const
{
    std::array<Rgb, 7> colours{PanelDisplayColours[4], PanelDisplayColours[4], PanelDisplayColours[4],
                               PanelDisplayColours[4], PanelDisplayColours[4], PanelDisplayColours[4],
                               PanelDisplayColours[4]};
    for (int ink = 0; ink < kInkCount; ++ink)
        colours[std::size_t(paletteCode(ink))] = shown(ink);
    return colours;
}

bool sameInks(const std::array<LinearRgb, kInkCount> &p, const std::array<LinearRgb, kInkCount> &q)
{
    return std::equal(p.begin(), p.end(), q.begin(), [](const LinearRgb &a, const LinearRgb &b) {
        return a.red == b.red && a.green == b.green && a.blue == b.blue;
    });
}

InkPalette inkPaletteFromSrgb(std::string name, const std::array<Rgb, kInkCount> &colours)
{
    const std::array<float, 256> &linear = srgbToLinearTable();
    InkPalette palette{std::move(name), {}};
    for (std::size_t i = 0; i < colours.size(); ++i)
        palette.inks[i] = {linear[colours[i].red], linear[colours[i].green], linear[colours[i].blue]};
    return palette;
}

const InkPalette &nominalInks()
{
    static const InkPalette palette = inkPaletteFromSrgb("nominal", PanelPalette);
    return palette;
}

const InkPalette &measuredInks()
{
    // CIE XYZ under D65, Y = 1 for a perfect white diffuser: X-Rite ColorMunki Photo
    // readings (ArgyllCMS spotread, 45/0) of a 13.3" Spectra 6 panel (EL133UF1), the
    // mean of the opening anchors and closing controls of the Huessen EPF1301 campaign
    // published by the open-source hokku_epaper project
    // (docs/screens/huessen_epf1301/measurements/data/campaign.jsonl). Paper white is
    // L* 66.9, black L* 10.9.
    static const InkPalette palette{"measured",
                                    {
                                        xyzToLinear(0.0147692, 0.0125376, 0.0293198),
                                        xyzToLinear(0.3380032, 0.3645229, 0.4041143),
                                        xyzToLinear(0.2944380, 0.3477806, 0.0481268),
                                        xyzToLinear(0.0666504, 0.0399949, 0.0125901),
                                        xyzToLinear(0.0610988, 0.0596339, 0.2026265),
                                        xyzToLinear(0.0463206, 0.0704866, 0.0491453),
                                    }};
    return palette;
}

} // namespace colour
