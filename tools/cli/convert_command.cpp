// SPDX-License-Identifier: GPL-3.0-or-later
// palimar-cli convert: a picture file in, the panel's frame file (and, on request,
// the listing and a preview) out.
#include "command_application.h"
#include "commands.h"
#include "convert_request.h"
#include "send_command.h"
#include "terminal_progress.h"

#include "colour/threshold_dither.h"
#include "conversion/frame_buffer.h"
#include "conversion/frame_file.h"
#include "conversion/pipeline.h"
#include "intake/frame_png.h"
#include "intake/panel_picture.h"
#include "intake/picture_format.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <optional>
#include <span>
#include <utility>

namespace cli {

namespace {

constexpr std::string_view kStatusOpening = "Открываем картинку";
// Enough of a file's head to tell an SVG drawing from the raster formats.
constexpr qint64 kSniffBytes = 4096;

std::string localPath(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

conversion::Status saveBytes(std::span<const std::uint8_t> bytes, const QString &path)
{
    return conversion::SaveBytesToFile(bytes, localPath(path));
}

conversion::Status saveText(const std::string &text, const QString &path)
{
    return saveBytes({reinterpret_cast<const std::uint8_t *>(text.data()), text.size()}, path);
}

conversion::Status savePreview(const conversion::FrameBuffer &data, const ConvertRequest &request)
{
    const QByteArray png = request.previewInPalette
                               ? intake::encodeFramePng(data, request.colour.palette.codeColours())
                               : intake::encodeFramePng(data);
    if (png.isEmpty())
        return conversion::Error{"Cannot encode the preview as PNG"};
    return saveBytes({reinterpret_cast<const std::uint8_t *>(png.constData()),
                      static_cast<std::size_t>(png.size())},
                     request.previewPath);
}

// Runs the conversion and writes every file asked for. Nothing is written unless the
// picture converted; each file is replaced whole or not at all.
conversion::Status convertPicture(const ConvertRequest &request)
{
    TerminalProgress progress;
    progress.statusChanged(kStatusOpening);
    conversion::Result<colour::Image> canvas =
        intake::LoadPanelPicture(request.input, request.crop, request.background);
    if (!canvas) {
        progress.finish();
        return canvas.error();
    }

    std::optional<colour::ThresholdRandom> seeded;
    colour::ThresholdRandom &random =
        request.seed ? seeded.emplace(*request.seed) : colour::ThresholdRandom::process();
    const conversion::ConversionOptions options{request.reductions, request.blackAndWhite,
                                                !request.listingPath.isEmpty(), request.colour};
    // The two-pass entry is the one whose listing covers both halves; the frame is
    // the same from every entry.
    const conversion::Entry entry =
        request.listingBothHalves ? conversion::Entry::Snapshot : conversion::Entry::Named;
    conversion::FrameBuffer data;
    const conversion::ConversionResult result =
        conversion::convertCanvas(std::move(*canvas), entry, options, data, progress, random);
    progress.finish();

    if (conversion::Status status = saveBytes(data, request.output); !status)
        return status;
    if (!request.listingPath.isEmpty()) {
        if (conversion::Status status = saveText(result.listing, request.listingPath); !status)
            return status;
    }
    if (!request.previewPath.isEmpty())
        return savePreview(data, request);
    return conversion::success();
}

// Whether LoadPanelPicture may render the file as an SVG drawing, which can hold text.
bool mayBeSvg(const QString &input)
{
    if (intake::ruleForExtension(QFileInfo(input).suffix()) != intake::ExtensionRule::ByContent)
        return false;
    QFile file(input);
    if (!file.open(QIODevice::ReadOnly))
        return false; // the load will report why
    return intake::sniffContent(file.read(kSniffBytes)) == intake::ContentFormat::Svg;
}

} // namespace

int runConvert(int argc, char **argv)
{
    QCommandLineParser parser;
    addConvertOptions(parser);
    parser.addOption(sendOption());
    const auto drawsText = [](const QCommandLineParser &line) {
        const QStringList inputs = line.positionalArguments();
        return inputs.size() == 1 && mayBeSvg(inputs.front());
    };
    const CommandStart start = startCommand("convert", parser, argc, argv, drawsText);
    if (start.exitCode)
        return *start.exitCode;

    const QStringList inputs = parser.positionalArguments();
    const conversion::Result<ConvertRequest> request = readConvertRequest(parser);
    conversion::Status status = request ? convertPicture(request.value()) : request.error();
    if (!status) {
        if (inputs.size() == 1)
            std::fprintf(stderr, "palimar-cli: cannot convert '%s': %s\n", qPrintable(inputs.front()),
                         status.error().message.c_str());
        else
            std::fprintf(stderr, "palimar-cli convert: %s (see --help)\n", status.error().message.c_str());
        return 1;
    }
    if (parser.isSet(QStringLiteral("send")))
        return sendFrame({request.value().output, parser.value(QStringLiteral("send"))});
    return 0;
}

} // namespace cli
