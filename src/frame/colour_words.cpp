// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame/colour_words.h"

#include "conversion/palette_file.h"

#include <QFile>

namespace frame {

// The match is exact and case-sensitive, so "Exact" is refused.
std::optional<conversion::ColourMode> colourModeNamed(const QString &word)
{
    if (word == u"exact")
        return conversion::ColourMode::Exact;
    if (word == u"panel")
        return conversion::ColourMode::Panel;
    return std::nullopt;
}

// Each word starts from the default ToneSettings and changes at most one field. "off" clears
// automatic, "percentiles" sets the method, and "auto" keeps the defaults.
std::optional<colour::ToneSettings> toneNamed(const QString &word)
{
    colour::ToneSettings tone;
    if (word == u"off")
        tone.automatic = false;
    else if (word == u"percentiles")
        tone.method = colour::ToneMethod::Percentiles;
    else if (word != u"auto")
        return std::nullopt;
    return tone;
}

bool isBuiltInPalette(const QString &text)
{
    // This match is also case-sensitive; "Nominal" counts as a file path.
    return text == u"nominal" || text == u"measured";
}

conversion::Result<colour::InkPalette> paletteNamed(const QString &nameOrPath)
{
    // The name or path passes through QFile::encodeName, so a path reaches paletteByName in the
    // local file-system encoding.
    return conversion::paletteByName(QFile::encodeName(nameOrPath).toStdString());
}

} // namespace frame
