// SPDX-License-Identifier: GPL-3.0-or-later
// palimar-cli run: an unattended picture frame that keeps the panel fresh with stock
// photos, for boards without a desktop.
#include "command_application.h"
#include "commands.h"
#include "convert_request.h"
#include "photo_frame.h"
#include "stop_signals.h"
#include "stored_counter.h"

#include "intake/photo_source.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <limits>
#include <utility>

namespace cli {

namespace {

const QCommandLineOption kPhotoId{QStringLiteral("photo-id"),
                                  QStringLiteral("The first photo to show. Default: the counter the window "
                                                 "and this command store, else %1.")
                                      .arg(intake::kDefaultPhotoId),
                                  QStringLiteral("N")};
const QCommandLineOption kEvery{QStringLiteral("every"),
                                QStringLiteral("Seconds from the end of one conversion to the next download "
                                               "(default 60)."),
                                QStringLiteral("SECONDS"), QStringLiteral("60")};
const QCommandLineOption kHost{QStringLiteral("host"),
                               QStringLiteral("The panel controller's base address, e.g. http://192.168.1.50."),
                               QStringLiteral("URL")};
const QCommandLineOption kPhotoBase{QStringLiteral("photo-base"),
                                    QStringLiteral("Scheme and host to fetch the photos from instead of %1 "
                                                   "(also from %2).")
                                        .arg(QLatin1String(intake::kDefaultPhotoBase),
                                             QLatin1String(intake::kPhotoBaseVariable)),
                                    QStringLiteral("URL")};
const QCommandLineOption kDither{QStringLiteral("dither"),
                                 QStringLiteral("Comma-separated reductions: floyd-steinberg, riemersma, ordered, "
                                                "random, or none (default riemersma)."),
                                 QStringLiteral("LIST"), QStringLiteral("riemersma")};
const QCommandLineOption kCycles{QStringLiteral("cycles"),
                                 QStringLiteral("Stop after delivering this many photos (default 0: never)."),
                                 QStringLiteral("N"), QStringLiteral("0")};
const QCommandLineOption kMaxIds{QStringLiteral("max-ids"),
                                 QStringLiteral("Ids to try for one photo before giving up (default %1).")
                                     .arg(intake::PhotoStepper::kDefaultMaxIds),
                                 QStringLiteral("N"), QString::number(intake::PhotoStepper::kDefaultMaxIds)};
const QCommandLineOption kWithWhite{QStringLiteral("with-white"),
                                    QStringLiteral("Show through /view instead of /view2.")};

void addRunOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Downloads the stock photo of the current id, converts it, sends it to the panel, steps the id and "
        "waits; again and again until SIGINT or SIGTERM. The counter is kept in the window's settings."));
    parser.addHelpOption();
    for (const QCommandLineOption &option : {kPhotoId, kEvery, kHost, kPhotoBase, kDither, kCycles, kMaxIds, kWithWhite})
        parser.addOption(option);
    parser.addOptions(panelColourOptions());
}

conversion::Result<qint64> readNumber(const QCommandLineParser &parser, const QCommandLineOption &option,
                                      qint64 lowest, qint64 highest)
{
    bool isNumber = false;
    const QString text = parser.value(option);
    const qint64 value = text.toLongLong(&isNumber);
    if (!isNumber || value < lowest || value > highest)
        return conversion::Error{QStringLiteral("--%1 '%2' is not a whole number from %3 to %4")
                                     .arg(option.names().front(), text)
                                     .arg(lowest)
                                     .arg(highest)
                                     .toStdString()};
    return value;
}

conversion::Result<FrameOptions> readFrameOptions(const QCommandLineParser &parser)
{
    FrameOptions options;
    if (!parser.isSet(kHost) || parser.value(kHost).trimmed().isEmpty())
        return conversion::Error{"--host is required: the panel controller's base address"};
    options.host = parser.value(kHost);

    auto base = parser.isSet(kPhotoBase) ? intake::checkedPhotoBase(parser.value(kPhotoBase))
                                         : intake::photoBaseFromEnvironment();
    if (!base)
        return base.error();
    options.photoBase = *base;

    if (parser.isSet(kPhotoId)) {
        auto id = readNumber(parser, kPhotoId, std::numeric_limits<qint64>::min() / 2,
                             std::numeric_limits<qint64>::max() / 2);
        if (!id)
            return id.error();
        options.photoId = *id;
    } else {
        const StoredCounter stored = loadStoredPhotoId(intake::kDefaultPhotoId);
        if (!stored.problem.isEmpty())
            logLine(stored.problem + QStringLiteral(", starting at %1").arg(stored.value));
        options.photoId = stored.value;
    }

    constexpr qint64 kLongestWaitSeconds = 7 * 24 * 3600;
    auto every = readNumber(parser, kEvery, 1, kLongestWaitSeconds);
    if (!every)
        return every.error();
    options.every = std::chrono::seconds(*every);

    auto cycles = readNumber(parser, kCycles, 0, std::numeric_limits<int>::max());
    if (!cycles)
        return cycles.error();
    options.cycles = static_cast<int>(*cycles);

    auto maxIds = readNumber(parser, kMaxIds, 1, 100'000);
    if (!maxIds)
        return maxIds.error();
    options.maxIds = static_cast<int>(*maxIds);

    auto reductions = parseDitherList(parser.value(kDither));
    if (!reductions)
        return reductions.error();
    options.reductions = *reductions;
    auto colour = readPanelColour(parser);
    if (!colour)
        return colour.error();
    options.colour = std::move(*colour);
    options.showWithoutWhite = !parser.isSet(kWithWhite);
    return options;
}

} // namespace

int runFrame(int argc, char **argv)
{
    QCommandLineParser parser;
    addRunOptions(parser);
    const CommandStart start = startCommand("run", parser, argc, argv);
    if (start.exitCode)
        return *start.exitCode;
    auto options = readFrameOptions(parser);
    if (!options) {
        std::fprintf(stderr, "palimar-cli run: %s\n", options.error().message.c_str());
        return 1;
    }

    PhotoFrame frame(*options);
    QObject::connect(&frame, &PhotoFrame::counterChanged, &frame, saveStoredPhotoId);
    QObject::connect(&frame, &PhotoFrame::finished, start.application.get(), &QCoreApplication::exit,
                     Qt::QueuedConnection);
    watchStopSignals(&frame, [&frame] { frame.stop(); });
    logLine(QStringLiteral("palimar-cli run: photo %1 from %2, panel at %3, every %4 s")
                .arg(options->photoId)
                .arg(options->photoBase, options->host.trimmed())
                .arg(std::chrono::duration_cast<std::chrono::seconds>(options->every).count()));
    frame.start();
    const int exitCode = QCoreApplication::exec();
    saveStoredPhotoId(frame.counter());
    return exitCode;
}

} // namespace cli
