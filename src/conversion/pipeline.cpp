// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline.h"

#include "colour/floyd_steinberg.h"
#include "colour/palette.h"
#include "colour/rotate_quarter_turn.h"
#include "listing.h"
#include "row_reductions.h"

#include <cassert>
#include <utility>
#include <vector>

namespace conversion {

namespace {

constexpr std::string_view kStatusFloydSteinberg = "FloydSteinberg преобразование";
constexpr std::string_view kStatusFirstHalf = "Разрезаем на 2  (1/2)";
constexpr std::string_view kStatusSecondHalf = "Разрезаем на 2  (2/2)";

// One half is half the upright width. Each packed byte holds two pixels, so a half row has half as
// many bytes as pixels.
constexpr int kHalfWidth = kUprightWidth / 2;
constexpr int kPairsPerRow = kHalfWidth / 2;
constexpr int kBytesPerPixel = colour::Image::kBytesPerPixel;
// The file entry lets the window breathe only after rows 0, 10, 20, ..., so its bar
// ends at 1591 of 1600.
constexpr int kFileProgressEvery = 10;

// In the panel mode InkDither does all the reduction at once with the method inkDitherSettings
// picks, and RowReductions never runs. In the exact mode Floyd-Steinberg runs first over the whole
// canvas, then RowReductions runs the rest for all its rows.
void runReductions(colour::Image &canvas, const ConversionOptions &options,
                   ConversionObserver &observer, colour::ThresholdRandom &random)
{
    const Reductions &reductions = options.reductions;
    if (options.colour.mode == ColourMode::Panel) {
        if (reductions.floydSteinberg)
            observer.statusChanged(kStatusFloydSteinberg);
        colour::InkDither(canvas.view(), options.colour.palette, inkDitherSettings(options), random);
        return;
    }
    if (reductions.floydSteinberg) {
        observer.statusChanged(kStatusFloydSteinberg);
        colour::FloydSteinbergDither(canvas.view(), options.blackAndWhite);
    }
    RowReductions rest(options, random);
    rest.reduceRowsBefore(canvas.view(), canvas.height());
}

// The working picture upright: a landscape canvas turned a quarter turn clockwise,
// a portrait one as it is.
colour::Image makeUpright(colour::Image canvas)
{
    // A portrait or square canvas is returned as it is; only a landscape one is copied into a
    // turned image.
    if (canvas.height() >= canvas.width())
        return canvas;
    colour::Image turned;
    colour::RotateQuarterTurn(canvas.view(), turned);
    return turned;
}

// 16 x left code + right code: the byte that the pair's listing entry "0xLR" spells.
inline std::uint8_t packPair(const std::uint8_t *codes)
{
    // Codes 3 and 6 give 0x36, which is 54. The left code takes the high nibble, which holds only
    // while codes stay below 16.
    return static_cast<std::uint8_t>(codes[0] << 4 | codes[1]);
}

void listPairs(const std::uint8_t *codes, int pairs, Listing *listing)
{
    // The listing pointer is null when options.listing is off, and then nothing is listed.
    if (listing)
        listing->appendEntries(codes, pairs);
}

void packPairs(const std::uint8_t *codes, int pairs, std::uint8_t *out)
{
    for (int k = 0; k < pairs; ++k)
        out[k] = packPair(codes + 2 * k);
}

// Paints one row of a half from its codes.
void paintCodes(const std::uint8_t *codes, int count, const DisplayColours &colours, std::uint8_t *row)
{
    for (int x = 0; x < count; ++x) {
        const colour::Rgb rgb = colours[codes[x]];
        std::uint8_t *pixel = row + x * kBytesPerPixel;
        // Writes the pixel in blue, green, red, alpha byte order with alpha fully opaque.
        pixel[0] = rgb.blue;
        pixel[1] = rgb.green;
        pixel[2] = rgb.red;
        pixel[3] = 0xFF;
    }
}

// Repaints a picture of nominal colours (the panel mode's reduced picture) in the
// palette's colours, so that it shows what the panel will.
void paintInPalette(colour::Image &picture, const DisplayColours &colours)
{
    std::vector<std::uint8_t> codes(std::size_t(picture.width()));
    for (int y = 0; y < picture.height(); ++y) {
        // Maps the nominal colours back to their codes, then overwrites the same row in the
        // palette's colours.
        colour::mapPixelsToCodes(picture.row(y), picture.width(), kBytesPerPixel, codes.data());
        paintCodes(codes.data(), picture.width(), colours, picture.row(y));
    }
}

// What the encoding loops share: the upright picture, the target buffer and one row
// of colour codes, allocated once per run.
class Encoder {
public:
    Encoder(const colour::Image &upright, FrameBuffer &data, Listing *listing,
            ConversionObserver &observer)
        : m_upright(upright), m_data(data), m_listing(listing), m_observer(observer),
          m_codes(std::size_t(upright.width()))
    {
    }

    // File entry: the stop request is tested before every pair; once it is seen the
    // rest of the rows are skipped, but the row loop and its progress run to the end.
    bool encodeOnePassPolledPerPair()
    {
        bool stopped = false;
        for (int y = 0; y < height(); ++y) {
            // After a stop no more rows are encoded, but the loop keeps running so progress is
            // still reported.
            if (!stopped)
                stopped = !encodeRowPairByPair(y);
            // Progress is reported only on rows 0, 10, 20 and so on; the last report is (1591,
            // 1600).
            if (y % kFileProgressEvery == 0)
                m_observer.progressChanged(y + 1, height());
        }
        return stopped;
    }

    // Named entry: the stop request is tested before every row and ends the loop.
    bool encodeOnePassPolledPerRow()
    {
        for (int y = 0; y < height(); ++y) {
            // The stop is checked before each row; returning here skips that row's progress
            // report.
            if (m_observer.stopRequested())
                return true;
            mapRow(y, 0, kUprightWidth);
            std::uint8_t *left = leftHalfRow(y);
            // Only the left half's pairs are listed in one-pass entries; the right half is packed
            // but not listed.
            listPairs(m_codes.data(), kPairsPerRow, m_listing);
            packPairs(m_codes.data(), kPairsPerRow, left);
            // The right half's row lies kHalfBytes after the left half's row, at the same row
            // offset.
            packPairs(m_codes.data() + kHalfWidth, kPairsPerRow, left + kHalfBytes);
            m_observer.progressChanged(y + 1, height());
        }
        return false;
    }

    // One half of the two-pass entry, never stopped; `preview` gets the half painted
    // in `colours`.
    void encodeHalf(int firstColumn, std::uint8_t *firstByte, const DisplayColours &colours,
                    colour::Image &preview)
    {
        for (int y = 0; y < height(); ++y) {
            // Maps only this half's columns, so m_codes starts at the half's first pixel. Each
            // row's bytes go at kPairsPerRow * y past firstByte.
            mapRow(y, firstColumn, kHalfWidth);
            listPairs(m_codes.data(), kPairsPerRow, m_listing);
            packPairs(m_codes.data(), kPairsPerRow, firstByte + std::size_t(kPairsPerRow) * y);
            paintCodes(m_codes.data(), kHalfWidth, colours, preview.row(y));
            m_observer.progressChanged(y + 1, height());
        }
    }

private:
    int height() const { return m_upright.height(); }

    // Each half row takes kPairsPerRow bytes in `data`, so row y of the left half starts
    // kPairsPerRow * y bytes in.
    std::uint8_t *leftHalfRow(int y) { return m_data.data() + std::size_t(kPairsPerRow) * y; }

    void mapRow(int y, int firstColumn, int count)
    {
        colour::mapPixelsToCodes(m_upright.row(y) + std::size_t(firstColumn) * kBytesPerPixel,
                                 count, kBytesPerPixel, m_codes.data());
    }

    // Returns false when the stop request cut the row short.
    bool encodeRowPairByPair(int y)
    {
        // The whole row is mapped before the first poll, so a stop at pair 0 still costs one row's
        // mapping.
        mapRow(y, 0, kUprightWidth);
        const std::uint8_t *codes = m_codes.data();
        std::uint8_t *left = leftHalfRow(y);
        for (int k = 0; k < kPairsPerRow; ++k) {
            // A stop between pairs leaves the row half written; the bytes after the stop point
            // keep their old values.
            if (m_observer.stopRequested())
                return false;
            left[k] = packPair(codes + 2 * k);
            // The listing entry is appended between the two halves' bytes, so a stop leaves the
            // listing matching the left bytes written.
            if (m_listing)
                m_listing->appendEntry(codes[2 * k], codes[2 * k + 1]);
            left[k + kHalfBytes] = packPair(codes + kHalfWidth + 2 * k);
        }
        return true;
    }

    const colour::Image &m_upright;
    FrameBuffer &m_data;
    Listing *m_listing;
    ConversionObserver &m_observer;
    std::vector<std::uint8_t> m_codes;
};

bool encodeOnePass(Entry entry, Encoder &encoder, Listing *listing)
{
    // Each entry polls and reports progress at its own cadence.
    const bool stopped = entry == Entry::File ? encoder.encodeOnePassPolledPerPair()
                                              : encoder.encodeOnePassPolledPerRow();
    // The listing is closed even after a stop, so it still ends in "};" without a trailing comma.
    if (listing)
        listing->close();
    return stopped;
}

void encodeTwoPasses(Encoder &encoder, const DisplayColours &colours, ConversionResult &result,
                     FrameBuffer &data, Listing *listing, ConversionObserver &observer)
{
    // Every pixel of a half is painted from its code, so neither is cleared first.
    result.paintedLeftHalf = colour::Image(kHalfWidth, kUprightHeight, colour::Image::Uninitialised);
    // The left half's bytes start at the front of `data`; its listing is closed before the right
    // half's header is appended.
    encoder.encodeHalf(0, data.data(), colours, result.paintedLeftHalf);
    if (listing)
        listing->close();

    observer.statusChanged(kStatusSecondHalf);
    if (listing)
        listing->startRightHalf(kHalfWidth, kUprightHeight);
    result.paintedRightHalf = colour::Image(kHalfWidth, kUprightHeight, colour::Image::Uninitialised);
    // The right half's bytes start at kHalfBytes, the same place the one-pass entries put them.
    encoder.encodeHalf(kHalfWidth, data.data() + kHalfBytes, colours, result.paintedRightHalf);
    if (listing)
        listing->close();
}

} // namespace

colour::InkDitherSettings inkDitherSettings(const ConversionOptions &options)
{
    const Reductions &reductions = options.reductions;
    colour::InkDitherSettings settings;
    // Only the first chosen reduction counts. Floyd-Steinberg and riemersma both set give
    // FloydSteinberg, and none set gives Nearest.
    settings.method = reductions.floydSteinberg ? colour::InkMethod::FloydSteinberg
                      : reductions.riemersma    ? colour::InkMethod::TwelveNeighbour
                      : reductions.ordered      ? colour::InkMethod::Ordered
                      : reductions.random       ? colour::InkMethod::Random
                                                : colour::InkMethod::Nearest;
    settings.inks = options.blackAndWhite ? colour::InkSet::BlackAndWhite : colour::InkSet::All;
    settings.distance = options.colour.distance;
    settings.tone = options.colour.tone;
    return settings;
}

ConversionResult convertCanvas(colour::Image canvas, Entry entry, const ConversionOptions &options,
                               FrameBuffer &data, ConversionObserver &observer,
                               colour::ThresholdRandom &random, CanvasReductions reductions)
{
    // The canvas must be 1600 x 1200 or 1200 x 1600 in either orientation. Done is allowed only
    // when RowReductions::coverAll says the row-by-row pass did every reduction.
    assert((canvas.width() == kUprightWidth && canvas.height() == kUprightHeight)
           || (canvas.width() == kUprightHeight && canvas.height() == kUprightWidth));
    assert(reductions == CanvasReductions::ToRun || RowReductions::coverAll(options));
    ensureFrameSize(data);

    if (reductions == CanvasReductions::ToRun)
        runReductions(canvas, options, observer, random);
    ConversionResult result;
    result.upright = makeUpright(std::move(canvas));
    observer.statusChanged(kStatusFirstHalf);

    Listing listing;
    Listing *listed = nullptr;
    if (options.listing) {
        // The Snapshot entry reserves room for both halves, the others for the left half only, so
        // appending never reallocates.
        listing.reserve(entry == Entry::Snapshot ? Listing::kTwoPassLength : Listing::kOnePassLength);
        listing.startLeftHalf(kHalfWidth, kUprightHeight);
        listed = &listing;
    }

    Encoder encoder(result.upright, data, listed, observer);
    if (entry != Entry::Snapshot) {
        result.stopped = encodeOnePass(entry, encoder, listed);
        // Repainting waits until after encoding, because encoding maps the nominal colours to
        // codes and the palette's colours would not map back.
        if (options.colour.mode == ColourMode::Panel)
            paintInPalette(result.upright, options.colour.palette.codeColours());
    } else {
        // The Snapshot halves are painted as they are encoded: in the palette's colours in the
        // panel mode, else in the panel's display colours. `upright` stays in nominal colours.
        const DisplayColours colours = options.colour.mode == ColourMode::Panel
                                        ? options.colour.palette.codeColours()
                                        : colour::PanelDisplayColours;
        encodeTwoPasses(encoder, colours, result, data, listed, observer);
    }
    // Without a listing this takes the empty text, so result.listing is empty.
    result.listing = listing.takeText();
    return result;
}

colour::PixelView halfView(ConversionResult &result, Half half)
{
    colour::Image &painted = half == Half::Left ? result.paintedLeftHalf : result.paintedRightHalf;
    // A painted half exists only after a Snapshot run; otherwise the view shares `upright`'s
    // pixels.
    if (!painted.empty())
        return painted.view();
    colour::PixelView view = result.upright.view();
    // The width is narrowed and, for the right half, the start is moved kHalfWidth pixels along.
    // The row stride stays that of the whole picture.
    view.width = kHalfWidth;
    if (half == Half::Right)
        view.pixels += std::ptrdiff_t(kHalfWidth) * kBytesPerPixel;
    return view;
}

} // namespace conversion
