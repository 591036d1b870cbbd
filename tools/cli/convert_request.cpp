// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert_request.h"

#include "frame/colour_words.h"
#include "frame/frame_config.h"

#include <QCommandLineParser>
#include <QStringList>

#include <cctype>
#include <optional>
#include <utility>

namespace cli {

namespace {

// Turns the `convert` command line into a ConvertRequest and holds the option parsers that `run`
// reuses. addConvertOptions declares the options on a QCommandLineParser; after the caller has
// parsed argv, readConvertRequest reads them back and hands --background, --dither and the panel
// colour options to parseBackground, parseDitherList and readPanelColour. Each reader returns
// either its value or a conversion::Error, mostly worded by optionError, so the first bad option
// stops the read. The option names below are used both to declare each option and to look it up.
const QString kOutput = QStringLiteral("output");
const QString kFit = QStringLiteral("fit");
const QString kBackground = QStringLiteral("background");
const QString kDither = QStringLiteral("dither");
const QString kBlackAndWhite = QStringLiteral("bw");
const QString kListing = QStringLiteral("listing");
const QString kListingHalves = QStringLiteral("listing-halves");
const QString kPreview = QStringLiteral("preview");
const QString kSeed = QStringLiteral("seed");
const QString kColour = QStringLiteral("colour");
const QString kPalette = QStringLiteral("palette");
const QString kTone = QStringLiteral("tone");
const QString kNoExifOrientation = QStringLiteral("no-exif-orientation");

// Builds the one message shape the option errors here share, e.g. optionError(kSeed, "x", "a whole
// number") gives "bad --seed 'x': expected a whole number".
conversion::Error optionError(const QString &option, const QString &value, const QString &expected)
{
    return conversion::Error{
        QStringLiteral("bad --%1 '%2': expected %3").arg(option, value, expected).toStdString()};
}

conversion::Status readListingHalves(const QString &value, ConvertRequest &request)
{
    // Only the exact lowercase words are accepted; on an unknown word the field keeps its previous
    // value and the error is returned.
    if (value == QLatin1String("left"))
        request.listingBothHalves = false;
    else if (value == QLatin1String("both"))
        request.listingBothHalves = true;
    else
        return optionError(kListingHalves, value, QStringLiteral("left or both"));
    return conversion::success();
}

conversion::Status readSeed(const QString &value, ConvertRequest &request)
{
    bool ok = false;
    // toULongLong sets ok to false for any text that is not a whole number within the unsigned
    // 64-bit range, an overflowing one included, so the seed is stored only after it parses.
    const qulonglong seed = value.toULongLong(&ok);
    if (!ok)
        return optionError(kSeed, value, QStringLiteral("a whole number from 0 to 18446744073709551615"));
    // Setting the optional makes the seed present, which the help text says gives the same frame
    // each time; left empty, each run uses a new seed.
    request.seed = seed;
    return conversion::success();
}

} // namespace

// Sets the help text and declares INPUT and every option of convert; the panel colour options come
// last from panelColourOptions, the same list run declares.
void addConvertOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Turns a picture file into the frame file of the six-colour 1200 x 1600 panel:\n"
        "fits it onto the panel canvas, reduces its colours, turns it upright, splits it\n"
        "into two halves and packs two pixels a byte (1,920,000 bytes)."));
    parser.addHelpOption();
    parser.addPositionalArgument(
        QStringLiteral("INPUT"),
        QStringLiteral("Picture file: bmp, jpg/jpeg, png/gif/tif/tiff/webp/svg (read by content), ico, heic/heif/avif."));
    // Entries with a third field take a value, shown under that name in the help; --fit,
    // --no-exif-orientation and --bw are plain switches read with isSet.
    parser.addOptions({
        {{QStringLiteral("o"), kOutput},
         QStringLiteral("Frame file to write (default: arrayadr.bin in the current directory)."),
         QStringLiteral("FILE")},
        {kFit, QStringLiteral("Fit the whole picture inside the canvas on the background colour "
                              "(default: crop it to cover the canvas).")},
        {kNoExifOrientation,
         QStringLiteral("Take a JPEG, PNG or WebP photo's rows as stored, not turned upright as its "
                        "Exif orientation says.")},
        {kBackground,
         QStringLiteral("Background colour for --fit, as #RRGGBB (default: #FFFFFF)."),
         QStringLiteral("#RRGGBB")},
        {kDither,
         QStringLiteral("Comma-separated reductions: floyd-steinberg, riemersma, ordered, random; "
                        "or none. They run in that order whatever order is given "
                        "(default: riemersma)."),
         QStringLiteral("LIST")},
        {kBlackAndWhite,
         QStringLiteral("Black and white: floyd-steinberg and riemersma reduce every pixel to "
                        "black or white.")},
        {kListing, QStringLiteral("Also write the listing text (the halves as C arrays) to FILE."),
         QStringLiteral("FILE")},
        {kListingHalves,
         QStringLiteral("What the listing covers: left (the left half, default) or both."),
         QStringLiteral("left|both")},
        {kPreview,
         QStringLiteral("Also write the upright 1200 x 1600 frame as PNG, in the panel's display "
                        "colours (in the panel mode: the palette's colours, as the panel shows them)."),
         QStringLiteral("FILE.png")},
        {kSeed,
         QStringLiteral("Seed of the random threshold; the same seed gives the same frame "
                        "(default: a new seed each run)."),
         QStringLiteral("N")},
    });
    parser.addOptions(panelColourOptions());
}

// None of the three has a default value in the parser, so readPanelColour can tell an unset option
// from a given one with isSet and let a configured panel's keys fill the gap.
QList<QCommandLineOption> panelColourOptions()
{
    return {
        {kColour,
         QStringLiteral("exact (default): the colours of earlier versions, reduced per channel; panel: "
                        "tones brought into the paper's range and each pixel matched to the ink that "
                        "looks nearest on the panel, the error diffused onto the inks."),
         QStringLiteral("exact|panel")},
        {kPalette,
         QStringLiteral("The inks' colours for the panel mode and its preview: measured (default, "
                        "colorimeter readings of a real panel), nominal, or a JSON palette file."),
         QStringLiteral("nominal|measured|FILE")},
        {kTone,
         QStringLiteral("The panel mode's tone mapping: auto (default) sends each colour to the mixture "
                        "of inks that looks closest both to a viewer adapted to the paper and to one who "
                        "is not; percentiles fits the picture's lightness percentiles into the inks' "
                        "black..white; off aims at its colours as they stand."),
         QStringLiteral("auto|percentiles|off")},
    };
}

// Fills a PanelColour field by field: mode, palette and tone each take the option's value if
// given, else the panel's non-empty key, else keep the PanelColour default; the first unknown word
// returns its error.
conversion::Result<conversion::PanelColour> readPanelColour(const QCommandLineParser &parser,
                                                            const frame::PanelSettings *panel)
{
    // The option when given, else the panel's key; a panel's keys were checked as its
    // file was read.
    const auto chosen = [&](const QString &option, const QString &key) -> std::optional<QString> {
        // An option given with an empty value still wins over the panel, so an empty --palette
        // reaches the empty-name check below instead of falling back.
        if (parser.isSet(option))
            return parser.value(option);
        if (panel && !key.isEmpty())
            return key;
        return std::nullopt;
    };
    conversion::PanelColour colour;
    if (const auto mode = chosen(kColour, panel ? panel->colour : QString())) {
        const auto named = frame::colourModeNamed(*mode);
        if (!named)
            return optionError(kColour, *mode, QLatin1String(frame::kColourModeWords));
        colour.mode = *named;
    }
    if (const auto name = chosen(kPalette, panel ? panel->palette : QString())) {
        // A palette may also be a file name, so an empty name is refused here, with the palette
        // words as the expected values.
        if (name->isEmpty())
            return optionError(kPalette, *name, QLatin1String(frame::kPaletteWords));
        conversion::Result<colour::InkPalette> palette = frame::paletteNamed(*name);
        // A palette that cannot be found or read returns paletteNamed's own error unchanged, not
        // one built by optionError.
        if (!palette)
            return palette.error();
        colour.palette = std::move(*palette);
    }
    if (const auto tone = chosen(kTone, panel ? panel->tone : QString())) {
        const auto named = frame::toneNamed(*tone);
        if (!named)
            return optionError(kTone, *tone, QLatin1String(frame::kToneWords));
        colour.tone = *named;
    }
    return colour;
}

// Reads INPUT, then the file options, then each optional setting in turn; each step returns at its
// first error, so a request comes back only when every given option was valid.
conversion::Result<ConvertRequest> readConvertRequest(const QCommandLineParser &parser)
{
    const QStringList positional = parser.positionalArguments();
    // Exactly one INPUT is required; having none and having several give different messages.
    if (positional.size() != 1) {
        return conversion::Error{positional.isEmpty() ? "missing INPUT"
                                                      : "only one INPUT may be given"};
    }
    // A file option given as an empty string would otherwise look like one not given, since an
    // empty listingPath or previewPath means none.
    for (const QString &option : {kOutput, kListing, kPreview}) {
        if (parser.isSet(option) && parser.value(option).isEmpty())
            return optionError(option, QString(), QStringLiteral("a file name"));
    }
    ConvertRequest request;
    request.input = positional.front();
    if (parser.isSet(kOutput))
        request.output = parser.value(kOutput);
    request.crop = !parser.isSet(kFit);
    request.applyExifOrientation = !parser.isSet(kNoExifOrientation);
    request.blackAndWhite = parser.isSet(kBlackAndWhite);
    // Neither option has a default value, so value() is empty when it is unset, which leaves the
    // listing and the preview off.
    request.listingPath = parser.value(kListing);
    request.previewPath = parser.value(kPreview);

    if (parser.isSet(kBackground)) {
        conversion::Result<colour::Rgb> background = parseBackground(parser.value(kBackground));
        if (!background)
            return background.error();
        request.background = *background;
    }
    if (parser.isSet(kDither)) {
        conversion::Result<conversion::Reductions> reductions = parseDitherList(parser.value(kDither));
        if (!reductions)
            return reductions.error();
        request.reductions = *reductions;
    }
    // Without this option the listing keeps the left half only; only a valid word changes it.
    if (parser.isSet(kListingHalves)) {
        if (conversion::Status status = readListingHalves(parser.value(kListingHalves), request); !status)
            return status.error();
    }
    if (parser.isSet(kSeed)) {
        if (conversion::Status status = readSeed(parser.value(kSeed), request); !status)
            return status.error();
    }
    // No panel is passed, so only the command line and the PanelColour defaults decide the colour
    // here.
    conversion::Result<conversion::PanelColour> colour = readPanelColour(parser);
    if (!colour)
        return colour.error();
    request.colour = std::move(*colour);
    // The preview uses the palette's colours when the panel mode is chosen, or when a palette is
    // named even in the exact mode.
    request.previewInPalette = request.colour.mode == conversion::ColourMode::Panel || parser.isSet(kPalette);
    return request;
}

// Starts with all four reductions off and switches on each name found; repeats are harmless and
// order is ignored.
conversion::Result<conversion::Reductions> parseDitherList(const QString &list)
{
    const QString expected = QStringLiteral(
        "a comma-separated list of floyd-steinberg, riemersma, ordered, random, or none");
    conversion::Reductions reductions{false, false, false, false};
    const QStringList names = list.split(QLatin1Char(','));
    // Names are trimmed, so "random, ordered" works. split keeps empty pieces, so "" or "ordered,"
    // yields an empty name that fails like any unknown word. "none" passes only as the whole list:
    // "none" gives all four off, while "none,random" is an error.
    for (const QString &raw : names) {
        const QString name = raw.trimmed();
        if (name == QLatin1String("floyd-steinberg"))
            reductions.floydSteinberg = true;
        else if (name == QLatin1String("riemersma"))
            reductions.riemersma = true;
        else if (name == QLatin1String("ordered"))
            reductions.ordered = true;
        else if (name == QLatin1String("random"))
            reductions.random = true;
        else if (name != QLatin1String("none") || names.size() != 1)
            return optionError(kDither, list, expected);
    }
    return reductions;
}

conversion::Result<colour::Rgb> parseBackground(const QString &text)
{
    // Requires '#' plus exactly six characters, each an ASCII hex digit; the < 128 test keeps
    // wider code units away from std::isxdigit, whose argument must fit an unsigned char. "#fff"
    // (too short) and "FFFFFF" (no '#') both fail.
    bool ok = text.size() == 7 && text.front() == QLatin1Char('#');
    for (qsizetype i = 1; ok && i < text.size(); ++i)
        ok = text[i].unicode() < 128 && std::isxdigit(text[i].unicode()) != 0;
    if (!ok)
        return optionError(kBackground, text, QStringLiteral("#RRGGBB, six hexadecimal digits"));
    // Six checked hex digits always fit in 24 bits, so no ok flag is needed; "#1A2B3C" gives
    // 0x1A2B3C.
    const uint value = QStringView(text).mid(1).toUInt(nullptr, 16);
    // Each shift followed by the uint8 cast keeps one byte: 0x1A2B3C >> 16 is red 0x1A, >> 8
    // truncates to green 0x2B, and the low byte 0x3C is blue.
    return colour::Rgb{static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                       static_cast<std::uint8_t>(value)};
}

} // namespace cli
