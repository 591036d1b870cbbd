// SPDX-License-Identifier: GPL-3.0-or-later
// palimar-cli convert: a picture file in, the panel's frame file (and, on request,
// the listing and a preview) out.
#include "command_application.h"
#include "commands.h"
#include "convert_request.h"
#include "send_command.h"
#include "stop_signals.h"
#include "terminal_progress.h"

#include "colour/threshold_dither.h"
#include "conversion/frame_buffer.h"
#include "conversion/frame_file.h"
#include "conversion/pipeline.h"
#include "intake/frame_png.h"
#include "intake/panel_picture.h"
#include "intake/picture_format.h"
#include "intake/reduced_canvas.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace cli {

namespace {

constexpr std::string_view kStatusOpening = "Открываем картинку";
// Enough of a file's head to tell an SVG drawing from the raster formats.
constexpr qint64 kSniffBytes = 4096;

std::string localPath(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

std::span<const std::uint8_t> bytesOf(const QByteArray &bytes)
{
    return {reinterpret_cast<const std::uint8_t *>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

std::span<const std::uint8_t> bytesOf(const std::string &text)
{
    return {reinterpret_cast<const std::uint8_t *>(text.data()), text.size()};
}

// The frame, and the listing and preview when asked for, replaced together or not at
// all: a bad --preview path leaves the old frame file in place.
conversion::Status saveOutputs(const ConvertRequest &request, const conversion::FrameBuffer &data,
                               const std::string &listing)
{
    std::vector<conversion::FileContent> files{{data, localPath(request.output)}};
    if (!request.listingPath.isEmpty())
        files.push_back({bytesOf(listing), localPath(request.listingPath)});
    QByteArray preview;
    if (!request.previewPath.isEmpty()) {
        preview = request.previewInPalette ? intake::encodeFramePng(data, request.colour.palette.codeColours())
                                           : intake::encodeFramePng(data);
        if (preview.isEmpty())
            return conversion::Error{"Cannot encode the preview as PNG"};
        files.push_back({bytesOf(preview), localPath(request.previewPath)});
    }
    return conversion::SaveFilesTogether(files);
}

conversion::Error stopped()
{
    return conversion::Error{"stopped"};
}

// Runs the conversion and writes every file asked for. Nothing is written unless the
// picture converted and no stop signal came; the files are replaced together.
conversion::Status convertPicture(const ConvertRequest &request)
{
    TerminalProgress progress;
    progress.statusChanged(kStatusOpening);
    intake::LoadControl control;
    control.stop = &stopSignalFlag();
    control.applyExifOrientation = request.applyExifOrientation;
    control.warning = [](const std::string &text) { std::fprintf(stderr, "palimar-cli: warning: %s\n", text.c_str()); };
    std::optional<colour::ThresholdRandom> seeded;
    colour::ThresholdRandom &random =
        request.seed ? seeded.emplace(*request.seed) : colour::ThresholdRandom::process();
    const conversion::ConversionOptions options{request.reductions, request.blackAndWhite,
                                                !request.listingPath.isEmpty(), request.colour};
    conversion::Result<intake::LoadedCanvas> loaded =
        intake::loadReducedCanvas(request.input, request.crop, request.background, control, options, random);
    if (!loaded) {
        progress.finish();
        return stopSignalFlag().load() ? stopped() : loaded.error();
    }

    // The two-pass entry is the one whose listing covers both halves; the frame is
    // the same from every entry.
    const conversion::Entry entry =
        request.listingBothHalves ? conversion::Entry::Snapshot : conversion::Entry::Named;
    conversion::FrameBuffer data;
    const conversion::ConversionResult result = conversion::convertCanvas(
        std::move(loaded->canvas), entry, options, data, progress, random, loaded->reductions);
    progress.finish();
    if (stopSignalFlag().load())
        return stopped();
    return saveOutputs(request, data, result.listing);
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

    catchStopSignals();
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
