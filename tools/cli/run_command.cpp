// SPDX-License-Identifier: GPL-3.0-or-later
// palimar-cli run: an unattended picture frame that keeps the panels fresh with stock
// photos or your own pictures, for boards without a desktop.
#include "command_application.h"
#include "commands.h"
#include "convert_request.h"
#include "stop_signals.h"
#include "stored_counter.h"

#include "device/controller_address.h"
#include "frame/frame_config.h"
#include "frame/photo_frame.h"
#include "frame/schedule.h"
#include "frame/stored_settings.h"
#include "intake/photo_source.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <limits>
#include <utility>

namespace cli {

namespace {

using frame::FrameOptions;
using frame::logLine;
using frame::PanelAddress;
using frame::PhotoFrame;

// Implements `palimar-cli run`: declares its options, merges them with an optional configuration
// file into FrameOptions and a Schedule, and runs a frame::PhotoFrame in the Qt event loop until
// it finishes or a stop signal arrives. readFrameOptions reads the configuration first, because
// the panels, photo base, schedule, source and download cap each fall back to it when their
// options are absent, and a given option takes precedence over it. Readers return a
// conversion::Result or Status and stop at the first error, which runFrame prints with the command
// prefix and exit code 1. The photo counter is saved whenever it changes and, for stock photos,
// once more after the loop.
constexpr qint64 kMebibyte = 1024 * 1024;

// No default value: the stored counter is used only when this option is absent, which is checked
// with isSet.
const QCommandLineOption kPhotoId{QStringLiteral("photo-id"),
                                  QStringLiteral("The first photo to show. Default: the counter the window "
                                                 "and this command store, else %1.")
                                      .arg(frame::kDefaultPhotoId),
                                  QStringLiteral("N")};
const QCommandLineOption kHost{QStringLiteral("host"),
                               QStringLiteral("A panel controller's base address, e.g. http://192.168.1.50; "
                                              "repeat it for several panels."),
                               QStringLiteral("URL")};
const QCommandLineOption kPhotoBase{QStringLiteral("photo-base"),
                                    QStringLiteral("Scheme and host to fetch the photos from instead of %1 "
                                                   "(also from %2).")
                                        .arg(QLatin1String(intake::kDefaultPhotoBase),
                                             QLatin1String(intake::kPhotoBaseVariable)),
                                    QStringLiteral("URL")};
// Options given a default value here (dither, cycles, max-ids, max-download-mib) always return a
// value(), so their readers run whether or not they were given.
const QCommandLineOption kDither{QStringLiteral("dither"),
                                 QStringLiteral("Comma-separated reductions: floyd-steinberg, riemersma, ordered, "
                                                "random, or none (default riemersma)."),
                                 QStringLiteral("LIST"), QStringLiteral("riemersma")};
const QCommandLineOption kCycles{QStringLiteral("cycles"),
                                 QStringLiteral("Stop after delivering this many pictures (default 0: never)."),
                                 QStringLiteral("N"), QStringLiteral("0")};
const QCommandLineOption kMaxIds{QStringLiteral("max-ids"),
                                 QStringLiteral("Ids to try for one photo before giving up (default %1).")
                                     .arg(intake::PhotoStepper::kDefaultMaxIds),
                                 QStringLiteral("N"), QString::number(intake::PhotoStepper::kDefaultMaxIds)};
const QCommandLineOption kMaxDownload{QStringLiteral("max-download-mib"),
                                      QStringLiteral("Largest photo to download, in MiB (default %1); a larger "
                                                     "one counts as missing.")
                                          .arg(intake::PictureDownload::kDefaultMaxBytes / kMebibyte),
                                      QStringLiteral("MIB"),
                                      QString::number(intake::PictureDownload::kDefaultMaxBytes / kMebibyte)};
const QCommandLineOption kWithWhite{QStringLiteral("with-white"),
                                    QStringLiteral("Show through /view instead of /view2.")};
const QCommandLineOption kNoExifOrientation{
    QStringLiteral("no-exif-orientation"),
    QStringLiteral("Take a JPEG, PNG or WebP photo's rows as stored, not turned upright as its Exif "
                   "orientation says.")};

// The frame's schedule, sources and configuration file.
const QCommandLineOption kEvery{QStringLiteral("every"),
                                QStringLiteral("Time from the end of one conversion to the next picture: 90s, "
                                               "15m, 2h, 1d or 1h30m; a bare number counts seconds "
                                               "(default 60 unless --at is given)."),
                                QStringLiteral("INTERVAL")};
const QCommandLineOption kAt{QStringLiteral("at"),
                             QStringLiteral("Times of day for a new picture, e.g. 07:30,19:00 (repeatable)."),
                             QStringLiteral("TIMES")};
const QCommandLineOption kQuiet{QStringLiteral("quiet"),
                                QStringLiteral("Hours without a refresh, e.g. 23:00-07:00; the next one comes "
                                               "as they end (repeatable or comma-separated)."),
                                QStringLiteral("FROM-TO")};
const QCommandLineOption kFolder{QStringLiteral("folder"),
                                 QStringLiteral("Show your own pictures: every picture file below DIR, "
                                                "subfolders included, instead of stock photos."),
                                 QStringLiteral("DIR")};
const QCommandLineOption kOrder{QStringLiteral("order"),
                                QStringLiteral("The folder's order: name, date (oldest first) or shuffle (none "
                                               "twice until all have been shown; the default)."),
                                QStringLiteral("ORDER")};
const QCommandLineOption kConfig{QStringLiteral("config"),
                                 QStringLiteral("Read sources, schedule and panels from FILE; options given "
                                                "here override it."),
                                 QStringLiteral("FILE")};

void addRunOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Takes the next picture (the stock photo of the current id, or the next one of --folder), converts "
        "it, sends it to every panel and waits as the schedule says; again and again until SIGINT or "
        "SIGTERM. The photo counter is kept in the window's settings; the folder's history and the panels' "
        "status ('palimar-cli status') beside them."));
    parser.addHelpOption();
    for (const QCommandLineOption &option : {kPhotoId, kHost, kPhotoBase, kDither, kCycles, kMaxIds, kMaxDownload, kWithWhite,
                                              kNoExifOrientation})
        parser.addOption(option);
    for (const QCommandLineOption &option : {kEvery, kAt, kQuiet, kFolder, kOrder, kConfig})
        parser.addOption(option);
    parser.addOptions(panelColourOptions());
}

// Accepts a value only if it parses as a 64-bit integer within lowest..highest inclusive; --cycles
// "-1" gives "--cycles '-1' is not a whole number from 0 to 2147483647".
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

// Prefixes a parser's own error with the option's first name, e.g. "--every: " followed by the
// interval parser's message.
conversion::Error optionError(const QCommandLineOption &option, const conversion::Error &error)
{
    return conversion::Error{"--" + option.names().front().toStdString() + ": " + error.message};
}

// A panel given by --host is named by its address without the scheme.
QString panelName(const QString &host)
{
    const QUrl url(host);
    QString name = url.toString(QUrl::RemoveScheme | QUrl::RemoveUserInfo);
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    return name.startsWith(QLatin1String("//")) ? name.mid(2) : name;
}

// --host as often as it is given, else the configuration file's panels. Each
// configured panel has its own colour options; --colour, --palette and --tone, when
// given, apply to every panel.
conversion::Result<std::vector<PanelAddress>> readPanels(const QCommandLineParser &parser,
                                                         const std::optional<frame::FrameConfig> &config)
{
    std::vector<PanelAddress> panels;
    if (!parser.isSet(kHost) && config) {
        for (const frame::PanelSettings &panel : config->panels) {
            auto colour = readPanelColour(parser, &panel);
            // Errors point at the configuration file and the panel's line, as "FILE:LINE: panel
            // 'NAME': message".
            if (!colour)
                return conversion::Error{QStringLiteral("%1:%2: panel '%3': %4")
                                             .arg(parser.value(kConfig))
                                             .arg(panel.line)
                                             .arg(panel.name, QString::fromStdString(colour.error().message))
                                             .toStdString()};
            panels.push_back({panel.name, panel.host, std::move(*colour)});
        }
        // The configured list is returned as it stands, without the empty check that applies to
        // --host.
        return panels;
    }
    // With --host, one colour is read from the options alone and copied to every panel.
    auto colour = readPanelColour(parser);
    if (!colour)
        return colour.error();
    for (const QString &text : parser.values(kHost)) {
        // Blank --host values are skipped rather than refused.
        if (text.trimmed().isEmpty())
            continue;
        auto host = device::checkedControllerAddress(text);
        if (!host)
            return conversion::Error{"--host: " + host.error().message};
        // Names must be unique, so two addresses that differ only in scheme, such as http and
        // https for one host, are refused as given twice.
        const QString name = panelName(host->trimmed());
        if (std::any_of(panels.begin(), panels.end(), [&](const PanelAddress &panel) { return panel.name == name; }))
            return conversion::Error{"--host: " + name.toStdString() + " is given twice"};
        panels.push_back({name, *host, *colour});
    }
    if (panels.empty())
        return conversion::Error{"--host is required: the panel controller's base address"};
    return panels;
}

// Each of --every, --at and --quiet replaces what the configuration file says of it.
conversion::Status readSchedule(const QCommandLineParser &parser, frame::ScheduleRules &rules)
{
    if (parser.isSet(kEvery)) {
        auto every = frame::parseInterval(parser.value(kEvery));
        if (!every)
            return optionError(kEvery, every.error());
        rules.every = *every;
    }
    if (parser.isSet(kAt)) {
        // Repeated options are joined with commas, so "--at 07:30 --at 19:00" parses as
        // "07:30,19:00"; --quiet below works the same way.
        auto at = frame::parseTimesOfDay(parser.values(kAt).join(QLatin1Char(',')));
        if (!at)
            return optionError(kAt, at.error());
        rules.at = *at;
    }
    if (parser.isSet(kQuiet)) {
        auto quiet = frame::parseQuietWindows(parser.values(kQuiet).join(QLatin1Char(',')));
        if (!quiet)
            return optionError(kQuiet, quiet.error());
        rules.quiet = *quiet;
    }
    return conversion::success();
}

// --folder and --order, else the configuration file's source.
conversion::Status readSource(const QCommandLineParser &parser, const std::optional<frame::FrameConfig> &config,
                              FrameOptions &options)
{
    if (parser.isSet(kFolder)) {
        // The folder must exist when the options are read; it is stored as a cleaned absolute
        // path, which no longer depends on the working directory.
        const QFileInfo folder(parser.value(kFolder));
        if (!folder.isDir())
            return conversion::Error{"--folder '" + parser.value(kFolder).toStdString() + "' is not a folder"};
        options.folder = QDir::cleanPath(folder.absoluteFilePath());
    } else if (config && config->source == frame::SourceKind::Folder) {
        options.folder = config->folder;
    }
    // The file's order is taken even when --folder replaced its source.
    if (config)
        options.order = config->order;
    if (parser.isSet(kOrder)) {
        // --order is refused unless a folder came from the option or from the file.
        if (options.folder.isEmpty())
            return conversion::Error{"--order needs --folder"};
        auto order = frame::parseFolderOrder(parser.value(kOrder));
        if (!order)
            return optionError(kOrder, order.error());
        options.order = *order;
    }
    return conversion::success();
}

// Not asking for a file is a success holding an empty optional; only a file that cannot be read
// fails.
conversion::Result<std::optional<frame::FrameConfig>> readConfig(const QCommandLineParser &parser)
{
    if (!parser.isSet(kConfig))
        return std::optional<frame::FrameConfig>{};
    auto config = frame::readFrameConfig(parser.value(kConfig));
    if (!config)
        return config.error();
    return std::optional<frame::FrameConfig>{std::move(*config)};
}

conversion::Result<FrameOptions> readFrameOptions(const QCommandLineParser &parser)
{
    FrameOptions options;
    // Read first because the readers below fall back to it.
    auto config = readConfig(parser);
    if (!config)
        return config.error();
    auto panels = readPanels(parser, *config);
    if (!panels)
        return panels.error();
    options.panels = std::move(*panels);

    // Photo base: the option, else a non-empty base from the file, else
    // photoBaseFromEnvironment().
    auto base = parser.isSet(kPhotoBase) ? intake::checkedPhotoBase(parser.value(kPhotoBase))
                : *config && !(*config)->photoBase.isEmpty() ? conversion::Result<QString>((*config)->photoBase)
                                                               : intake::photoBaseFromEnvironment();
    if (!base)
        return base.error();
    options.photoBase = *base;

    // The file's schedule is the base that readSchedule then overrides option by option.
    if (*config)
        options.schedule = (*config)->schedule;
    if (conversion::Status schedule = readSchedule(parser, options.schedule); !schedule)
        return schedule.error();
    if (conversion::Status source = readSource(parser, *config, options); !source)
        return source.error();
    options.historyPath = frame::frameStatePath(QStringLiteral("palimar-frame-history.json"));
    options.statusPath = frame::frameStatePath(QLatin1String(kFrameStatusFileName));

    if (parser.isSet(kPhotoId)) {
        // The id may be negative, but must stay within half of qint64's range in either direction.
        auto id = readNumber(parser, kPhotoId, std::numeric_limits<qint64>::min() / 2,
                             std::numeric_limits<qint64>::max() / 2);
        if (!id)
            return id.error();
        options.photoId = *id;
    } else if (options.folder.isEmpty()) {
        const StoredCounter stored = loadStoredPhotoId(frame::kDefaultPhotoId);
        // A counter that could not be loaded is logged, not fatal: the run goes on from
        // stored.value.
        if (!stored.problem.isEmpty())
            logLine(stored.problem + QStringLiteral(", starting at %1").arg(stored.value));
        options.photoId = stored.value;
    }

    auto cycles = readNumber(parser, kCycles, 0, std::numeric_limits<int>::max());
    if (!cycles)
        return cycles.error();
    options.cycles = static_cast<int>(*cycles);

    auto maxIds = readNumber(parser, kMaxIds, 1, 100'000);
    if (!maxIds)
        return maxIds.error();
    options.maxIds = static_cast<int>(*maxIds);

    constexpr qint64 kLargestDownloadMib = 4096;
    auto maxDownload = readNumber(parser, kMaxDownload, 1, kLargestDownloadMib);
    if (!maxDownload)
        return maxDownload.error();
    // Without --max-download-mib and with a file, the file's cap wins over the option's default;
    // otherwise the MiB count becomes bytes, e.g. 64 gives 67,108,864 and the largest, 4096, gives
    // 4,294,967,296.
    options.maxDownloadBytes = !parser.isSet(kMaxDownload) && *config ? (*config)->downloadCap
                                                                      : *maxDownload * kMebibyte;

    // Always parsed, since the option's default is "riemersma".
    auto reductions = parseDitherList(parser.value(kDither));
    if (!reductions)
        return reductions.error();
    options.reductions = *reductions;
    options.showWithoutWhite = !parser.isSet(kWithWhite);
    options.applyExifOrientation = !parser.isSet(kNoExifOrientation);
    options.stopFlag = &stopSignalFlag();
    return options;
}

QString describeSchedule(const frame::ScheduleRules &rules)
{
    QStringList parts;
    // An interval is shown when one is set or when there are no times of day, falling back to the
    // default interval; with only 07:30 and a quiet 23:00-07:00 the result is "at 07:30, quiet
    // 23:00-07:00".
    if (rules.every || rules.at.empty())
        parts << QStringLiteral("every %1").arg(frame::formatInterval(rules.every.value_or(frame::kDefaultInterval)));
    QStringList times;
    for (const QTime &time : rules.at)
        times << time.toString(QStringLiteral("HH:mm"));
    if (!times.isEmpty())
        parts << QStringLiteral("at ") + times.join(QLatin1Char(','));
    QStringList quiet;
    for (const frame::QuietWindow &window : rules.quiet)
        quiet << window.start.toString(QStringLiteral("HH:mm")) + QLatin1Char('-') + window.end.toString(QStringLiteral("HH:mm"));
    if (!quiet.isEmpty())
        parts << QStringLiteral("quiet ") + quiet.join(QLatin1Char(','));
    return parts.join(QStringLiteral(", "));
}

QString describeColour(const conversion::PanelColour &settings)
{
    // Exact-mode panels add nothing to the line; panel-mode ones add " (panel colours, NAME inks,
    // tone auto|percentiles|off)", where off means tone mapping is not automatic.
    if (settings.mode == conversion::ColourMode::Exact)
        return {};
    return QStringLiteral(" (panel colours, %1 inks, tone %2)")
        .arg(QString::fromStdString(settings.palette.name),
             !settings.tone.automatic                                  ? QStringLiteral("off")
             : settings.tone.method == colour::ToneMethod::Percentiles ? QStringLiteral("percentiles")
                                                                       : QStringLiteral("auto"));
}

QString describeRun(const FrameOptions &options)
{
    QStringList panels;
    for (const PanelAddress &panel : options.panels)
        panels << QStringLiteral("'%1' at %2").arg(panel.name, panel.host.trimmed())
                      + describeColour(panel.colour);
    const QString source = options.folder.isEmpty()
        ? QStringLiteral("photo %1 from %2").arg(options.photoId).arg(options.photoBase)
        : QStringLiteral("folder %1 in %2 order").arg(options.folder, frame::toString(options.order));
    // The "s" appears only with more than one panel, giving "panels 'a' at HOST, 'b' at HOST"
    // followed by the schedule.
    return QStringLiteral("palimar-cli run: %1, panel%2 %3, %4")
        .arg(source, options.panels.size() > 1 ? QStringLiteral("s") : QString(), panels.join(QStringLiteral(", ")),
             describeSchedule(options.schedule));
}

} // namespace

int runFrame(int argc, char **argv)
{
    QCommandLineParser parser;
    addRunOptions(parser);
    // A present exitCode means the command ends here with that code, without reading the options.
    const CommandStart start = startCommand("run", parser, argc, argv);
    if (start.exitCode)
        return *start.exitCode;
    auto options = readFrameOptions(parser);
    if (!options) {
        std::fprintf(stderr, "palimar-cli run: %s\n", options.error().message.c_str());
        return 1;
    }

    // Checks the merged rules as a whole; a refusal is reported like an option error.
    auto schedule = frame::Schedule::create(options->schedule);
    if (!schedule) {
        std::fprintf(stderr, "palimar-cli run: %s\n", schedule.error().message.c_str());
        return 1;
    }

    PhotoFrame frame(*options, std::move(*schedule));
    // Each counter change is saved at once, in folder mode too.
    QObject::connect(&frame, &PhotoFrame::counterChanged, &frame, saveStoredPhotoId);
    // Queued, so exit goes through the event loop; a finished emitted during frame.start(), before
    // exec() runs, is not lost, since QCoreApplication::exit has no effect while no loop is
    // running.
    QObject::connect(&frame, &PhotoFrame::finished, start.application.get(), &QCoreApplication::exit,
                     Qt::QueuedConnection);
    // SIGINT and SIGTERM lead to frame.stop().
    watchStopSignals(&frame, [&frame] { frame.stop(); });
    logLine(describeRun(*options));
    frame.start();
    const int exitCode = QCoreApplication::exec();
    // The final counter is saved once more, but only when no folder is in use.
    if (options->folder.isEmpty())
        saveStoredPhotoId(frame.counter());
    return exitCode;
}

} // namespace cli
