// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/panel_picture.h"

#include "intake/exif_orientation.h"
#include "intake/heif_decoder.h"
#include "intake/jpeg_stream_decoder.h"
#include "intake/picture_format.h"
#include "intake/png_stream_decoder.h"
#include "intake/qt_picture_decoder.h"
#include "intake/streaming_resampler.h"
#include "intake/webp_exif.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace intake {

namespace {

using conversion::Error;
using conversion::Result;

// Only a picture thousands of times wider than high (or the reverse) scales past this;
// holding it there keeps every rectangle edge within int.
constexpr double kLargestScaledSize = 1 << 30;

// The default floating-point rounding mode sends exact halves to the even neighbour.
int roundHalfToEven(double value)
{
    // std::nearbyint follows the current rounding mode, whose default makes 2.5 become 2 and 3.5
    // become 4. The std::min clamp runs first, so a scaled size past 2^30 is held at 2^30 before
    // it is turned into an int.
    return static_cast<int>(std::nearbyint(std::min(value, kLargestScaledSize)));
}

// Writes the pixels from `first` up to `end` as blue, green, red, then an opaque alpha byte, four
// bytes each. first == end writes nothing. The loop stops on equality, so callers must pass first
// <= end.
void paintSpan(std::uint8_t *row, int first, int end, colour::Rgb background)
{
    for (std::uint8_t *pixel = row + std::ptrdiff_t(first) * 4; pixel != row + std::ptrdiff_t(end) * 4; pixel += 4) {
        pixel[0] = background.blue;
        pixel[1] = background.green;
        pixel[2] = background.red;
        pixel[3] = 0xFF;
    }
}

// A canvas painted in `background` outside the picture's rectangle only: the
// resampler draws every pixel inside it, so each pixel is written once, and the
// picture's part on the thread that resamples, while the decoder already reads.
colour::Image backgroundCanvas(const Placement &placement, colour::Rgb background)
{
    const int width = placement.canvasWidth;
    const int height = placement.canvasHeight;
    colour::Image canvas(width, height, colour::Image::Uninitialised);
    // With cropping, the picture's rectangle can start left of or above the canvas and end past
    // it. Clamping keeps every span inside the row. A rectangle entirely off the canvas clamps to
    // an empty one.
    const int left = std::clamp(placement.left, 0, width);
    const int right = std::clamp(placement.right, 0, width);
    const int top = std::clamp(placement.top, 0, height);
    const int bottom = std::clamp(placement.bottom, 0, height);
    const bool pictureShows = left < right && top < bottom;
    // Rows above or below the picture are painted across their whole width. Rows crossing the
    // picture get only their left and right margins, because the resampler fills the middle.
    for (int y = 0; y < height; ++y) {
        if (!pictureShows || y < top || y >= bottom) {
            paintSpan(canvas.row(y), 0, width, background);
        } else {
            paintSpan(canvas.row(y), 0, left, background);
            paintSpan(canvas.row(y), right, width, background);
        }
    }
    return canvas;
}

colour::Image upright(colour::Image canvas, ExifOrientation orientation)
{
    // Orientation 1 means the canvas is already as shown, so it is returned untouched.
    if (orientation.value == 1)
        return canvas;
    return applyOrientation(canvas, orientation);
}

Error emptyPicture(int width, int height)
{
    return Error{"Picture has no pixels (" + std::to_string(width) + " x " + std::to_string(height) + ")"};
}

// Enough of a file's head to tell its format, an SVG drawing's included.
constexpr qint64 kSniffBytes = 4096;
// Rows of a whole decoded picture turned into 32-bit pixels at a time, so that the
// picture is never held twice.
constexpr int kRowsPerStrip = 64;

// One load: the open file and what the caller asked for.
class PictureLoad {
public:
    // Keeps references to `file` and `control`, not copies. Both must outlive the load;
    // loadRuledPicture owns them for exactly that span.
    PictureLoad(QFile &file, bool crop, colour::Rgb background, const LoadControl &control)
        : m_file(file), m_crop(crop), m_background(background), m_control(control)
    {
    }

    Result<colour::Image> byRule(ExtensionRule rule);
    const std::vector<std::string> &warnings() const { return m_warnings; }

private:
    template <typename Decoder, typename Decode>
    Result<colour::Image> streamed(Decoder &decoder, Decode decode);
    template <typename Decoder>
    ExifOrientation orientationOf(const Decoder &decoder) const;
    Placement storedFit(int storedWidth, int storedHeight, ExifOrientation orientation) const;
    Result<colour::Image> jpeg();
    Result<colour::Image> png();
    Result<colour::Image> heif();
    Result<colour::Image> webp();
    Result<colour::Image> withQt(const char *format, const std::string &invalidText,
                                 ExifOrientation orientation = {});
    Result<colour::Image> byContent();
    Result<colour::Image> svg();
    Result<colour::Image> draw(const QImage &picture, ExifOrientation orientation = {});
    void passOnFinishedRows(StreamingResampler &resampler, colour::Image &canvas) const;
    bool stopRequested() const { return m_control.stop && m_control.stop->load(std::memory_order_relaxed); }

    QFile &m_file;
    bool m_crop;
    colour::Rgb m_background;
    const LoadControl &m_control;
    std::vector<std::string> m_warnings;
};

// A decoder that hands its rows to a StreamingResampler as it reads them.
template <typename Decoder, typename Decode>
Result<colour::Image> PictureLoad::streamed(Decoder &decoder, Decode decode)
{
    // readHeader() must succeed before width() and height() mean anything. A zero or negative size
    // is refused before any placement divides by it.
    if (auto header = decoder.readHeader(); !header)
        return header.error();
    if (decoder.width() <= 0 || decoder.height() <= 0)
        return emptyPicture(decoder.width(), decoder.height());
    const ExifOrientation orientation = orientationOf(decoder);
    const Placement placement = storedFit(decoder.width(), decoder.height(), orientation);
    colour::Image canvas = backgroundCanvas(placement, m_background);
    StreamingResampler resampler(decoder.width(), decoder.height(), placement, canvas, Decoder::kBytesPerPixel);
    // The row listener is attached only for upright pictures. The resampler finishes rows in
    // stored order, and those match the shown rows only when upright() will not turn the canvas.
    if (orientation.value == 1)
        passOnFinishedRows(resampler, canvas);
    const conversion::Status decoded = decode(resampler);
    // Warnings are copied before the failure check. loadRuledPicture passes them on only when the
    // picture loads.
    m_warnings = decoder.warnings();
    if (!decoded)
        return decoded.error();
    // finish() is reached only after a successful decode. The canvas is turned only once every row
    // is drawn.
    resampler.finish();
    return upright(std::move(canvas), orientation);
}

void PictureLoad::passOnFinishedRows(StreamingResampler &resampler, colour::Image &canvas) const
{
    if (m_control.rowsFinished)
        resampler.onRowsFinished(
            [&listener = m_control.rowsFinished, view = canvas.view()](int endRow) { listener(view, endRow); });
}

// A HEIF file's turns (its irot and imir boxes) are libheif's to apply, and it does:
// the Exif orientation a phone also writes there repeats them and is left alone.
template <typename Decoder>
ExifOrientation PictureLoad::orientationOf(const Decoder &decoder) const
{
    // Only the JPEG and PNG decoders offer exifOrientation(). if constexpr keeps that call out of
    // the code built for the other decoders, whose pictures are drawn as stored.
    if constexpr (std::is_same_v<Decoder, JpegStreamDecoder> || std::is_same_v<Decoder, PngStreamDecoder>) {
        if (m_control.applyExifOrientation)
            return decoder.exifOrientation();
    }
    return {};
}

// The picture is fitted as it will be shown, but resampled as it is stored; only the
// finished canvas is turned (upright()).
Placement PictureLoad::storedFit(int storedWidth, int storedHeight, ExifOrientation orientation) const
{
    // Example: a 4000 x 3000 stored picture whose orientation transposes is fitted as 3000 x 4000,
    // so it gets a portrait canvas. storedPlacement then maps that rectangle back to stored axes
    // for the resampler.
    const bool turned = orientation.transposes();
    const Placement shown =
        placeOnCanvas(turned ? storedHeight : storedWidth, turned ? storedWidth : storedHeight, m_crop);
    return storedPlacement(shown, orientation);
}

Result<colour::Image> PictureLoad::jpeg()
{
    JpegStreamDecoder decoder(m_file, m_file.size(), m_control.stop);
    // hardware_concurrency() may return 0 when the count is unknown. Then, as on a single core,
    // the decoder runs on the calling thread.
    const bool overlap = m_control.overlapDecoding && std::thread::hardware_concurrency() > 1;
    return streamed(decoder, [&](StreamingResampler &resampler) { return decoder.decodeInto(resampler, overlap); });
}

Result<colour::Image> PictureLoad::heif()
{
    // HeifDecoder's width() and height() already have the file's turns applied, so the default
    // orientation 1 is what streamed() uses.
    HeifDecoder decoder(m_file, m_file.size(), m_control.stop);
    return streamed(decoder, [&](StreamingResampler &resampler) { return decoder.decodeInto(resampler); });
}

Result<colour::Image> PictureLoad::png()
{
    PngStreamDecoder decoder(m_file, m_file.size(), m_control.stop);
    return streamed(decoder, [&](StreamingResampler &resampler) { return decoder.decodeInto(resampler); });
}

Result<colour::Image> PictureLoad::webp()
{
    // Qt's WebP decoding is not asked for the orientation. When applying it is wanted, it is read
    // from the file's Exif separately and passed to draw().
    const ExifOrientation orientation =
        m_control.applyExifOrientation ? readWebpExifOrientation(m_file) : ExifOrientation{};
    return withQt("webp", "WebP image is not valid", orientation);
}

Result<colour::Image> PictureLoad::withQt(const char *format, const std::string &invalidText,
                                          ExifOrientation orientation)
{
    Result<QtDecoded> decoded = decodeWithQt(m_file, m_file.size(), format, invalidText, m_control.stop);
    if (!decoded)
        return decoded.error();
    m_warnings = std::move(decoded->warnings);
    return draw(decoded->image, orientation);
}

Result<colour::Image> PictureLoad::svg()
{
    // The SVG is rendered whole from the full file contents, then drawn like any decoded picture.
    const Result<QImage> rendered = renderSvg(m_file.readAll());
    if (!rendered)
        return rendered.error();
    return draw(rendered.value());
}

// Transparency is dropped by keeping each pixel's own colour and ignoring its alpha;
// fully transparent pixels come out in whatever colour the file stores for them.
Result<colour::Image> PictureLoad::draw(const QImage &picture, ExifOrientation orientation)
{
    if (picture.width() <= 0 || picture.height() <= 0)
        return emptyPicture(picture.width(), picture.height());
    // Every strip is turned into a 32-bit format. The alpha channel, when there is one, is kept
    // only in the format and not used for blending.
    const QImage::Format wanted = picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    const Placement placement = storedFit(picture.width(), picture.height(), orientation);
    colour::Image canvas = backgroundCanvas(placement, m_background);
    StreamingResampler resampler(picture.width(), picture.height(), placement, canvas);
    if (orientation.value == 1)
        passOnFinishedRows(resampler, canvas);
    // Only the rows the resampler needs are visited, 64 at a time. A stop request is noticed
    // between strips.
    for (int y = resampler.firstNeededRow(); y < resampler.endNeededRow(); y += kRowsPerStrip) {
        if (stopRequested())
            return Error{kLoadStopped};
        const int rows = std::min(kRowsPerStrip, resampler.endNeededRow() - y);
        // A picture already in the wanted format is read in place, with row numbers relative to
        // its top. Otherwise only the strip is copied and converted. For example, y = 128 gives
        // stripTop 128, so strip row i holds picture row 128 + i.
        const QImage strip = picture.format() == wanted
                                 ? picture
                                 : picture.copy(0, y, picture.width(), rows).convertToFormat(wanted);
        const int stripTop = picture.format() == wanted ? 0 : y;
        for (int i = 0; i < rows; ++i)
            resampler.addRow(y + i, strip.constScanLine(y + i - stripTop));
    }
    resampler.finish();
    return upright(std::move(canvas), orientation);
}

Result<colour::Image> PictureLoad::byContent()
{
    // peek() leaves the read position at the start, so the chosen decoder still sees the whole
    // file.
    switch (sniffContent(m_file.peek(kSniffBytes))) {
    case ContentFormat::Bitmap:
        return withQt("bmp", "Bitmap image is not valid");
    case ContentFormat::Gif:
        return withQt("gif", "GIF image is not valid");
    case ContentFormat::Jpeg:
        return jpeg();
    case ContentFormat::Png:
        return png();
    case ContentFormat::Tiff:
        return withQt("tiff", "TIFF image is not valid");
    case ContentFormat::WebP:
        return webp();
    case ContentFormat::Svg:
        return svg();
    case ContentFormat::Unrecognised:
        break;
    }
    // HEIF is reached only through its extension rule, never by content sniffing.
    return Error{"The file holds no BMP, GIF, JPEG, PNG, TIFF, WebP or SVG picture"};
}

Result<colour::Image> PictureLoad::byRule(ExtensionRule rule)
{
    switch (rule) {
    case ExtensionRule::Bitmap:
        return withQt("bmp", "Bitmap image is not valid");
    case ExtensionRule::Jpeg:
        return jpeg();
    case ExtensionRule::ByContent:
        return byContent();
    case ExtensionRule::Heif:
        return heif();
    case ExtensionRule::Icon:
        return withQt("ico", "Icon image is not valid");
    case ExtensionRule::Metafile:
    case ExtensionRule::Unknown:
        break;
    }
    // LoadPanelPicture returns earlier for Metafile and Unknown. If that ever changes, debug
    // builds stop here and release builds, where assert does nothing, return this error.
    assert(false && "refused before the file is opened");
    return Error{"Unknown picture file extension"};
}

Error aboutFile(const QString &fileName, const Error &error)
{
    return Error{"Cannot read picture \"" + fileName.toStdString() + "\": " + error.message};
}

// Each warning is prefixed with the file name. It goes to the caller's callback when there is one,
// otherwise to Qt's warning log.
void passOn(const std::vector<std::string> &warnings, const QString &fileName, const LoadControl &control)
{
    for (const std::string &warning : warnings) {
        const std::string text = "Picture \"" + fileName.toStdString() + "\": " + warning;
        if (control.warning)
            control.warning(text);
        else
            qWarning("%s", text.c_str());
    }
}

Result<colour::Image> loadRuledPicture(const QString &fileName, ExtensionRule rule, bool crop,
                                      colour::Rgb background, const LoadControl &control)
{
    QFile file(fileName);
    // This error already names the file, so it is not wrapped by aboutFile().
    if (!file.open(QIODevice::ReadOnly))
        return Error{"Cannot open file \"" + fileName.toStdString() + "\". " + file.errorString().toStdString()};
    PictureLoad load(file, crop, background, control);
    Result<colour::Image> canvas = load.byRule(rule);
    // A set stop flag overrides the result, whether success or failure. It is returned as a bare
    // kLoadStopped, without the file name, and no warnings are passed on.
    if (control.stop && control.stop->load())
        return Error{kLoadStopped};
    if (!canvas)
        return aboutFile(fileName, canvas.error());
    passOn(load.warnings(), fileName, control);
    return canvas;
}

} // namespace

Placement placeOnCanvas(int width, int height, bool crop)
{
    assert(width > 0 && height > 0);
    // A 4:3 picture counts as landscape, since its ratio equals 4/3. A 3000 x 4000 picture (0.75)
    // gets the portrait canvas, whose sides are the landscape ones swapped.
    const bool landscape = double(width) / double(height) >= 4.0 / 3.0;
    Placement placement;
    placement.canvasWidth = landscape ? kLandscapeWidth : kLandscapeHeight;
    placement.canvasHeight = landscape ? kLandscapeHeight : kLandscapeWidth;
    const double scaleX = double(placement.canvasWidth) / width;
    const double scaleY = double(placement.canvasHeight) / height;
    // Cropping takes the larger scale, so the picture covers the canvas and overflows one side.
    // Fitting takes the smaller, so it lies inside with margins on one axis.
    placement.scale = crop ? std::max(scaleX, scaleY) : std::min(scaleX, scaleY);
    const int scaledWidth = roundHalfToEven(width * placement.scale);
    const int scaledHeight = roundHalfToEven(height * placement.scale);
    // Integer division truncates toward zero: an odd overflow loses its extra pixel
    // on the right or bottom.
    placement.left = (placement.canvasWidth - scaledWidth) / 2;
    // Example: when cropping leaves an overflow of -5, left becomes -2 and the right edge lands 3
    // pixels past the canvas.
    placement.top = (placement.canvasHeight - scaledHeight) / 2;
    placement.right = placement.left + scaledWidth;
    placement.bottom = placement.top + scaledHeight;
    return placement;
}

Result<colour::Image> LoadPanelPicture(const QString &FileName, bool Crop, colour::Rgb background,
                                       const LoadControl &control)
{
    // suffix() is the text after the last dot. Unknown and Metafile extensions are refused here,
    // before the file is opened.
    const QString extension = QFileInfo(FileName).suffix();
    const ExtensionRule rule = ruleForExtension(extension);
    if (rule == ExtensionRule::Unknown)
        return aboutFile(FileName, Error{"Unknown picture file extension (." + extension.toStdString() + ")"});
    if (rule == ExtensionRule::Metafile)
        return aboutFile(FileName,
                         Error{"Metafile pictures (." + extension.toStdString() + ") cannot be converted"});
    return loadRuledPicture(FileName, rule, Crop, background, control);
}

} // namespace intake
