// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame/photo_frame.h"

#include "frame/panel_sender.h"

#include "colour/threshold_dither.h"
#include "frame/schedule_text.h"
#include "intake/panel_picture.h"
#include "intake/reduced_canvas.h"

#include <QDir>
#include <QFileInfo>
#include <QTime>

#include <algorithm>
#include <tuple>
#include <cstdio>

namespace frame {

namespace {

// Passed to LoadPanelPicture as the canvas background colour.
constexpr colour::Rgb kBackground{255, 255, 255};
// Pictures of a folder that will not convert are passed over, this many at most in a
// row, so one damaged file does not cost a refresh.
constexpr int kFolderTries = 8;
// The longest back-off wait when only times of day are set.
constexpr std::chrono::milliseconds kLongestRetryByClock{3'600'000};

std::chrono::milliseconds longestRetry(const ScheduleRules &rules)
{
    // The longest back-off wait is one interval: `every` when set, an hour when only times of day
    // are set, and kDefaultInterval when neither is.
    if (rules.every)
        return *rules.every;
    return rules.at.empty() ? std::chrono::milliseconds(kDefaultInterval) : kLongestRetryByClock;
}

bool sameInks(const colour::InkPalette &a, const colour::InkPalette &b)
{
    // Palettes match on their name and on each ink's red, green and blue values.
    return a.name == b.name && std::equal(a.inks.begin(), a.inks.end(), b.inks.begin(), [](const auto &x, const auto &y) {
        return x.red == y.red && x.green == y.green && x.blue == y.blue;
    });
}

bool sameTone(const colour::ToneSettings &a, const colour::ToneSettings &b)
{
    // std::tie builds tuples of references, so == compares the eight fields one by one, in order.
    const auto fields = [](const colour::ToneSettings &tone) {
        return std::tie(tone.automatic, tone.method, tone.balance, tone.strength, tone.knee, tone.saturation,
                        tone.darkPercentile, tone.lightPercentile);
    };
    return fields(a) == fields(b);
}

// Whether two panels' colour options make the same frame of a picture: the exact mode
// does not look at the inks or the tone mapping.
bool sameFrame(const conversion::PanelColour &a, const conversion::PanelColour &b)
{
    if (a.mode != b.mode)
        return false;
    // Two exact panels share one variant whatever distance, palette or tone they set.
    return a.mode == conversion::ColourMode::Exact
        || (a.distance == b.distance && sameInks(a.palette, b.palette) && sameTone(a.tone, b.tone));
}

QString panelList(const QStringList &panels)
{
    // For example {"hall", "desk"} gives "panels 'hall', 'desk'", and {"hall"} gives "panel
    // 'hall'".
    return QStringLiteral("panel%1 '%2'")
        .arg(panels.size() > 1 ? QStringLiteral("s") : QString(), panels.join(QStringLiteral("', '")));
}

} // namespace

void logLine(const QString &text)
{
    // Each line goes to stderr after the wall-clock time to the millisecond, e.g. "07:30:02.114
    // stopping", and is flushed at once.
    std::fprintf(stderr, "%s %s\n", qPrintable(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"))),
                 qPrintable(text));
    std::fflush(stderr);
}

PhotoFrame::PhotoFrame(const FrameOptions &options, Schedule schedule, QObject *parent)
    : QObject(parent), m_options(options), m_schedule(std::move(schedule)), m_counter(options.photoId)
{
    m_stepper.setPhotoBase(options.photoBase);
    m_stepper.setMaxIds(options.maxIds);
    m_stepper.download().setTargetPath(options.downloadPath);
    m_stepper.download().setMaxBytes(options.maxDownloadBytes);
    // The stepper reports the id it has reached, and setCounter keeps m_counter and listeners in
    // step with it.
    connect(&m_stepper, &intake::PhotoStepper::counterChanged, this, &PhotoFrame::setCounter);
    connect(&m_stepper, &intake::PhotoStepper::attemptStarted, this, [](qint64 id, const QString &address) {
        logLine(QStringLiteral("photo %1: downloading %2").arg(id).arg(address));
    });
    connect(&m_stepper, &intake::PhotoStepper::attemptFailed, this, [](qint64 id, const QString &reason) {
        logLine(QStringLiteral("photo %1: not downloaded (%2), trying the next id").arg(id).arg(reason));
    });
    connect(&m_stepper, &intake::PhotoStepper::photoFound, this, &PhotoFrame::handlePhotoFound);
    connect(&m_stepper, &intake::PhotoStepper::steppingFailed, this, &PhotoFrame::handleSteppingFailed);

    // With a folder, handleStepDue takes pictures from it instead of starting the photo stepper.
    if (!options.folder.isEmpty())
        m_folder.emplace(options.folder, options.order, options.historyPath);

    for (const PanelAddress &address : options.panels) {
        // Panels with matching colour options share one Variant, so a picture is converted once
        // per distinct set of options; the sender keeps a reference to variant.data, which stays
        // in place because variants are held by unique_ptr.
        Variant &variant = variantFor(address.colour);
        variant.panels << address.name;
        auto panel = std::make_unique<PanelSender>(address.name, address.host, variant.data, options.showWithoutWhite,
                                                   longestRetry(options.schedule), options.clock,
                                                   options.stopFlag);
        PanelSender *sender = panel.get();
        // The lambdas capture the raw sender pointer; m_panels owns it for the life of this frame.
        connect(sender, &PanelSender::finished, this,
                [this, sender](const QString &error) { handleSendFinished(*sender, error); });
        connect(sender, &PanelSender::retryDue, this, [this, sender] { handleRetryDue(*sender); });
        m_variantOf.insert(sender, &variant);
        m_panels.push_back(std::move(panel));
    }

    m_due.setSingleShot(true);
    connect(&m_due, &QTimer::timeout, this, &PhotoFrame::handleStepDue);
}

PhotoFrame::~PhotoFrame() = default;

PhotoFrame::Variant &PhotoFrame::variantFor(const conversion::PanelColour &colour)
{
    // A linear search; the first variant whose options make the same frame is reused.
    for (const auto &variant : m_variants) {
        if (sameFrame(variant->colour, colour))
            return *variant;
    }
    m_variants.push_back(std::make_unique<Variant>());
    m_variants.back()->colour = colour;
    return *m_variants.back();
}

void PhotoFrame::start()
{
    // QSettings makes the settings folder only when it first writes there.
    for (const QString &path : {m_options.statusPath, m_options.historyPath}) {
        // The folders of the status and history files are made before anything is written to them.
        if (!path.isEmpty())
            QDir().mkpath(QFileInfo(path).absolutePath());
    }
    // The earlier run's entries are loaded before any save could overwrite them.
    restoreStatus();
    if (m_folder) {
        if (const conversion::Status restored = m_folder->restoreHistory(); !restored)
            logLine(QString::fromStdString(restored.error().message));
    }
    // first() gives the first allowed time from now; armTimer turns a time already past into a
    // zero wait.
    armTimer(m_schedule.first(m_options.clock()));
}

void PhotoFrame::stop()
{
    if (m_ended)
        return;
    logLine(QStringLiteral("stopping"));
    end(0); // first, so that the stepper's report of the stop is not taken for a failure
    m_stepper.stop();
}

void PhotoFrame::armTimer(const QDateTime &due)
{
    // A due time already past gives a wait of 0 rather than a negative one; waits under a second,
    // such as an immediate first picture, are not logged.
    const qint64 wait = std::max<qint64>(0, m_options.clock().msecsTo(due));
    if (wait >= 1000)
        logLine(QStringLiteral("next picture at %1 (in %2)")
                    .arg(due.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                         formatInterval(std::chrono::milliseconds(wait))));
    m_due.start(std::chrono::milliseconds(wait));
}

void PhotoFrame::handleStepDue()
{
    if (m_ended)
        return;
    // A retry still sending would upload the new frame under the old one's name.
    if (anyPanelBusy()) {
        // The step is remembered, and handleSendFinished runs it again once no panel is busy.
        m_stepWaiting = true;
        return;
    }
    m_stepWaiting = false;
    if (m_folder) {
        takeFolderPicture();
        return;
    }
    // In photo mode the stepper tries ids from m_counter and answers with photoFound or
    // steppingFailed.
    m_stepper.start(intake::PhotoStep::Current, m_counter);
}

void PhotoFrame::takeFolderPicture()
{
    // Up to kFolderTries pictures in a row may fail to convert; with 8 tries and eight damaged
    // files in a row, the loop gives up and waits for the next scheduled time.
    for (int tries = 0; tries < kFolderTries && !m_ended; ++tries) {
        conversion::Result<QString> path = m_folder->next();
        // The history is saved after every next(), so a picture that was taken stays recorded even
        // when its conversion fails.
        if (const conversion::Status saved = m_folder->saveHistory(); !saved)
            logLine(QString::fromStdString(saved.error().message));
        // An error from next() ends the tries at once; the timer is still armed below.
        if (!path) {
            logLine(QStringLiteral("folder %1: %2").arg(m_folder->folder(), QString::fromStdString(path.error().message)));
            break;
        }
        const QString name = QDir(m_folder->folder()).relativeFilePath(*path);
        logLine(QStringLiteral("picture %1: converting").arg(name));
        const conversion::Status converted = convert(*path);
        // A stop flag raised during the conversion ends the frame here, before anything is sent.
        if (stopFlagSet()) {
            stop();
            return;
        }
        if (converted) {
            sendFrame(name);
            return;
        }
        logLine(QStringLiteral("picture %1: cannot convert: %2, taking the next one")
                    .arg(name, QString::fromStdString(converted.error().message)));
    }
    // Reached only when nothing was sent, so the next step is armed here rather than by
    // handleCycleDone.
    if (!m_ended)
        armTimer(m_schedule.nextAfter(m_options.clock()));
}

void PhotoFrame::handlePhotoFound(const intake::PhotoFound &found)
{
    logLine(QStringLiteral("photo %1: saved to %2, converting").arg(found.id).arg(found.path));
    conversion::Status converted = convert(found.path);
    if (stopFlagSet()) {
        stop();
        return;
    }
    // Unlike folder mode, which moves on to the next file, a failed conversion here ends the run
    // with exit code 1.
    if (!converted) {
        logLine(QStringLiteral("photo %1: cannot convert: %2").arg(found.id).arg(QString::fromStdString(converted.error().message)));
        end(1);
        return;
    }
    // The counter passes the found id only after a successful conversion, e.g. converting photo 41
    // makes 42 the next id tried.
    setCounter(found.id + 1);
    logLine(QStringLiteral("next photo: %1").arg(intake::photoAddress(m_counter, m_options.photoBase)));
    sendFrame(QStringLiteral("photo %1").arg(found.id));
}

void PhotoFrame::handleSteppingFailed(const QString &statusText)
{
    if (m_ended)
        return;
    logLine(statusText);
    end(1);
}

// The wait to the next picture runs from the end of the conversion, so the sends take
// part of it.
void PhotoFrame::sendFrame(const QString &picture)
{
    m_picture = picture;
    // Each variant's digest is taken once per cycle, for the already-shows check and for the
    // status book.
    for (const auto &variant : m_variants)
        variant->digest = frameDigest(variant->data);
    m_nextDue = m_schedule.nextAfter(m_options.clock());
    // Every panel is awaited before any send starts, so an early finish cannot empty m_awaited and
    // end the cycle too soon.
    for (const auto &panel : m_panels)
        m_awaited.insert(panel.get());
    for (const auto &panel : m_panels)
        sendTo(*panel);
}

void PhotoFrame::sendTo(PanelSender &panel)
{
    // A panel whose last successful send had the same digest is skipped.
    if (m_sentFrames.alreadyShows(panel.name(), m_variantOf.value(&panel)->digest)) {
        logLine(QStringLiteral("panel '%1' already shows %2, not sent again").arg(panel.name(), m_picture));
        // Queued, so that a cycle's sends all start before any of them counts as done.
        QMetaObject::invokeMethod(this, [this, sender = &panel] {
            if (m_awaited.remove(sender) && m_awaited.isEmpty())
                handleCycleDone();
        }, Qt::QueuedConnection);
        return;
    }
    panel.send();
}

// A retry refreshes the panel too, so none falls in the quiet hours: it waits for
// their end.
void PhotoFrame::handleRetryDue(PanelSender &panel)
{
    // A retry is ignored after the end, before any picture has been taken, while the panel is
    // still sending, or while it still belongs to the current cycle.
    if (m_ended || m_picture.isEmpty() || panel.busy() || m_awaited.contains(&panel))
        return;
    const QDateTime now = m_options.clock();
    // first(now) is later than now only while sending is not allowed; the retry is then put off to
    // that time.
    const QDateTime quietEnds = m_schedule.first(now);
    if (quietEnds > now) {
        logLine(QStringLiteral("panel '%1': quiet hours, trying again at %2")
                    .arg(panel.name(), quietEnds.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        panel.postponeRetry(std::chrono::milliseconds(now.msecsTo(quietEnds)));
        return;
    }
    sendTo(panel);
}

void PhotoFrame::handleSendFinished(PanelSender &panel, const QString &error)
{
    if (m_ended)
        return;
    const QDateTime now = m_options.clock();
    if (error.isEmpty()) {
        const QByteArray &digest = m_variantOf.value(&panel)->digest;
        // Only a successful send records the digest, so a later cycle with the same frame can skip
        // this panel.
        m_sentFrames.remember(panel.name(), digest);
        m_status.recordSent(panel.name(), panel.host(), m_picture, digest, now);
    } else {
        // A send that failed part-way may have erased the panel.
        m_sentFrames.forget(panel.name());
        // The failure is stored beside the panel's last successful send, which stays in the book.
        m_status.recordFailure(panel.name(), panel.host(), error, now);
    }
    // The file is rewritten after every send, success or failure, so `status` sees each result at
    // once.
    saveStatus();
    // A panel of the current cycle counts towards its end; otherwise a retry's finish may release
    // a step that was waiting for busy panels.
    if (m_awaited.remove(&panel) && m_awaited.isEmpty())
        handleCycleDone();
    else if (m_stepWaiting && !anyPanelBusy())
        handleStepDue();
}

void PhotoFrame::handleCycleDone()
{
    if (m_ended)
        return;
    // m_delivered counts cycles, not panels: every panel of the cycle has finished, including
    // those that failed.
    ++m_delivered;
    emit pictureDelivered(m_delivered);
    // A slot connected to pictureDelivered may have ended the frame, so this is checked again
    // before a timer is armed.
    if (m_ended)
        return;
    // A cycles value of 0 or less sets no limit; with cycles 3, the third delivery ends the run
    // with code 0.
    if (m_options.cycles > 0 && m_delivered >= m_options.cycles) {
        logLine(QStringLiteral("%1 pictures delivered").arg(m_delivered));
        end(0);
        return;
    }
    // m_nextDue was fixed in sendFrame, when the conversion ended.
    armTimer(m_nextDue);
}

// The book keeps what earlier runs learnt of the panels still in use.
void PhotoFrame::restoreStatus()
{
    // With no status path, or no file yet, the book starts empty.
    if (m_options.statusPath.isEmpty() || !QFileInfo::exists(m_options.statusPath))
        return;
    conversion::Result<StatusBook> earlier = StatusBook::load(m_options.statusPath);
    if (!earlier) {
        logLine(QString::fromStdString(earlier.error().message) + QStringLiteral(", starting afresh"));
        return;
    }
    for (const auto &panel : m_panels) {
        const PanelStatus *status = earlier->find(panel->name());
        // Entries for panels no longer configured, or now at another host, are dropped.
        if (!status || status->host != panel->host())
            continue;
        // recordFailure and recordSent set separate fields, so copying both rebuilds the entry, in
        // the order of the current panels.
        if (status->failedAt.isValid())
            m_status.recordFailure(status->panel, status->host, status->lastError, status->failedAt);
        if (status->sentAt.isValid())
            m_status.recordSent(status->panel, status->host, status->lastFrame, status->digest, status->sentAt);
    }
}

void PhotoFrame::saveStatus()
{
    if (m_options.statusPath.isEmpty())
        return;
    // A failed save is only logged, and the frame keeps running.
    if (const conversion::Status saved = m_status.save(m_options.statusPath); !saved)
        logLine(QString::fromStdString(saved.error().message));
}

bool PhotoFrame::anyPanelBusy() const
{
    return std::any_of(m_panels.begin(), m_panels.end(), [](const auto &panel) { return panel->busy(); });
}

// As the window's `imPaint`: the picture fitted onto the canvas once, then for each
// panels' colour options reduced, turned upright and packed into their frame.
conversion::Status PhotoFrame::convert(const QString &path)
{
    intake::LoadControl control;
    // The stop flag lets a long load be cut short.
    control.stop = m_options.stopFlag;
    control.applyExifOrientation = m_options.applyExifOrientation;
    conversion::Result<colour::Image> canvas = intake::LoadPanelPicture(path, m_options.crop, kBackground, control);
    if (!canvas)
        return canvas.error();
    for (const auto &variant : m_variants) {
        // Per-variant lines are logged only when panels need different conversions.
        if (m_variants.size() > 1)
            logLine(QStringLiteral("converting for %1").arg(panelList(variant->panels)));
        // The last variant takes the canvas by move and each earlier one gets a copy, so the
        // picture is loaded only once for all variants.
        const bool last = variant == m_variants.back();
        const conversion::ConversionOptions options{m_options.reductions, false, false, variant->colour};
        const conversion::ConversionResult result =
            conversion::convertCanvas(last ? std::move(*canvas) : colour::Image(*canvas), conversion::Entry::Named,
                                      options, variant->data, *this, colour::ThresholdRandom::process());
        // A stop inside convertCanvas becomes an error here; the callers then check stopFlagSet
        // and stop.
        if (result.stopped)
            return conversion::Error{"stopped"};
        emit frameConverted(variant->panels);
    }
    return conversion::success();
}

void PhotoFrame::setCounter(qint64 counter)
{
    m_counter = counter;
    emit counterChanged(counter);
}

void PhotoFrame::end(int exitCode)
{
    // end() acts once; any later call, such as the stepper's stop report, does nothing.
    if (m_ended)
        return;
    m_ended = true;
    m_stopping = true;
    m_due.stop();
    for (const auto &panel : m_panels)
        panel->stop();
    // The exit code is 0 after a stop or the last cycle and 1 after a download or conversion
    // failure.
    emit finished(exitCode);
}

bool PhotoFrame::stopFlagSet() const
{
    return m_options.stopFlag && m_options.stopFlag->load();
}

void PhotoFrame::statusChanged(std::string_view text)
{
    // The status text of conversions run with *this as their host goes to the log like any other
    // line.
    logLine(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

} // namespace frame
