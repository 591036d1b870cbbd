// SPDX-License-Identifier: GPL-3.0-or-later
#include "photo_frame.h"

#include "colour/threshold_dither.h"
#include "intake/panel_picture.h"

#include <QTime>

#include <cstdio>

namespace cli {

namespace {

// Runs the stock-photo cycle as a PhotoFrame driven by Qt signals. A RunMode tick starts the
// PhotoStepper on the current id; its photoFound leads to convert(), which fills m_data, and then
// to the DeviceLink chain started by dxBarClearClick, whose erase, upload and show results are
// logged. chainFinished counts a delivery and frees RunMode for the next tick, so RunMode stays
// busy from a successful step until its chain ends. end() sets m_ended and m_stopping, which the
// handlers check and both stopRequested overrides report, and emits finished at most once.
constexpr colour::Rgb kBackground{255, 255, 255};

// Status code and text when the controller replied, else resultText alone.
QString describe(const device::RequestResult &result)
{
    return result.replied ? QStringLiteral("%1 %2").arg(result.statusCode).arg(result.resultText)
                          : result.resultText;
}

} // namespace

void logLine(const QString &text)
{
    // Flushed after each line so that a log piped to a file keeps pace with the events.
    std::fprintf(stderr, "%s %s\n", qPrintable(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"))),
                 qPrintable(text));
    std::fflush(stderr);
}

PhotoFrame::PhotoFrame(const FrameOptions &options, QObject *parent)
    : QObject(parent), m_options(options), m_link(*this), m_runMode({}, app::RunIntervals{.photoRepeat = options.every}),
      m_counter(options.photoId)
{
    m_stepper.setPhotoBase(options.photoBase);
    m_stepper.setMaxIds(options.maxIds);
    m_stepper.download().setTargetPath(options.downloadPath);
    connect(&m_stepper, &intake::PhotoStepper::counterChanged, this, &PhotoFrame::setCounter);
    connect(&m_stepper, &intake::PhotoStepper::attemptStarted, this, [](qint64 id, const QString &address) {
        logLine(QStringLiteral("photo %1: downloading %2").arg(id).arg(address));
    });
    connect(&m_stepper, &intake::PhotoStepper::attemptFailed, this, [](qint64 id, const QString &reason) {
        logLine(QStringLiteral("photo %1: not downloaded (%2), trying the next id").arg(id).arg(reason));
    });
    connect(&m_stepper, &intake::PhotoStepper::photoFound, this, &PhotoFrame::handlePhotoFound);
    connect(&m_stepper, &intake::PhotoStepper::steppingFailed, this, &PhotoFrame::handleSteppingFailed);

    connect(&m_link, &device::DeviceLink::erased, this, [](const device::RequestResult &result) {
        logLine(QStringLiteral("erase: %1").arg(describe(result)));
    });
    connect(&m_link, &device::DeviceLink::uploaded, this, [](const device::RequestResult &result) {
        logLine(QStringLiteral("upload: %1").arg(describe(result)));
    });
    connect(&m_link, &device::DeviceLink::uploadFailed, this,
            [](const QString &message) { logLine(QStringLiteral("upload failed: %1").arg(message)); });
    connect(&m_link, &device::DeviceLink::shown, this, [](const device::RequestResult &result) {
        logLine(QStringLiteral("show: %1").arg(describe(result)));
    });
    connect(&m_link, &device::DeviceLink::chainFinished, this, &PhotoFrame::handleChainFinished);

    m_runMode.setRepeat(true);
    connect(&m_runMode, &app::RunMode::photoStepDue, this, &PhotoFrame::handlePhotoStepDue);
}

void PhotoFrame::start()
{
    handlePhotoStepDue();
}

void PhotoFrame::stop()
{
    // A second stop, for example from a second signal, does nothing.
    if (m_ended)
        return;
    logLine(QStringLiteral("stopping"));
    end(0); // first, so that the stepper's report of the stop is not taken for a failure
    m_stepper.stop();
}

void PhotoFrame::handlePhotoStepDue()
{
    if (m_ended)
        return;
    m_runMode.photoStepStarted();
    if (!m_stepper.start(intake::PhotoStep::Current, m_counter))
        m_runMode.photoStepFailed(); // cannot happen: steps never overlap
}

void PhotoFrame::handlePhotoFound(const intake::PhotoFound &found)
{
    logLine(QStringLiteral("photo %1: saved to %2, converting").arg(found.id).arg(found.path));
    // A failed conversion ends the run with code 1 before the counter is stepped past this photo.
    if (conversion::Status converted = convert(found.path); !converted) {
        logLine(QStringLiteral("photo %1: cannot convert: %2").arg(found.id).arg(QString::fromStdString(converted.error().message)));
        m_runMode.photoStepFailed();
        end(1);
        return;
    }
    // Steps past the photo just converted, e.g. found id 41 makes the next photo 42, and emits
    // counterChanged so the caller can store it.
    setCounter(found.id + 1);
    logLine(QStringLiteral("next photo: %1").arg(intake::photoAddress(m_counter, m_options.photoBase)));
    // The chain's requests run on after the step; the next tick waits for them.
    m_runMode.setBusy(true);
    // The chain starts with manual mode off; the link reads it through manualMode().
    m_manual = false;
    m_runMode.photoStepSucceeded();
    m_link.dxBarClearClick();
}

void PhotoFrame::handleSteppingFailed(const QString &statusText)
{
    if (m_ended)
        return;
    logLine(statusText);
    m_runMode.photoStepFailed();
    end(1);
}

void PhotoFrame::handleChainFinished()
{
    if (m_ended)
        return;
    // Each finished chain counts as one delivered photo; with cycles 3 the third chain ends the
    // run with 0, while cycles 0 never ends it here.
    ++m_delivered;
    if (m_options.cycles > 0 && m_delivered >= m_options.cycles) {
        logLine(QStringLiteral("%1 photos delivered").arg(m_delivered));
        end(0);
        return;
    }
    // The wait runs from the end of the conversion, so part of it has gone already.
    const int remaining = m_runMode.TimerRun2().remainingTime();
    logLine(remaining > 0 ? QStringLiteral("next download in %1 s").arg(remaining / 1000.0, 0, 'f', 1)
                          : QStringLiteral("next download now"));
    // Only now may RunMode start the next step.
    m_runMode.setBusy(false);
}

// As the window's `imPaint`: the downloaded file fitted onto the canvas, reduced,
// turned upright and packed into the frame.
conversion::Status PhotoFrame::convert(const QString &path)
{
    // Crops or fits as the options say, always onto a white canvas.
    conversion::Result<colour::Image> canvas = intake::LoadPanelPicture(path, m_options.crop, kBackground);
    if (!canvas)
        return canvas.error();
    const conversion::ConversionOptions options{m_options.reductions, false, false, m_options.colour};
    // m_data receives the packed frame that frame() later hands to the link.
    const conversion::ConversionResult result = conversion::convertCanvas(
        std::move(*canvas), conversion::Entry::Named, options, m_data, *this, colour::ThresholdRandom::process());
    // A conversion cut short through stopRequested counts as a failure.
    if (result.stopped)
        return conversion::Error{"stopped"};
    return conversion::success();
}

void PhotoFrame::setCounter(qint64 counter)
{
    m_counter = counter;
    emit counterChanged(counter);
}

void PhotoFrame::end(int exitCode)
{
    // Only the first call counts: a later stop after a failure, or a failure after stop, keeps the
    // first exit code.
    if (m_ended)
        return;
    m_ended = true;
    // m_stopping makes both stopRequested overrides return true, so the link and any conversion
    // under way see the stop.
    m_stopping = true;
    emit finished(exitCode);
}

void PhotoFrame::setStatusText(const QString &text)
{
    logLine(text);
}

void PhotoFrame::ShowMessageF(const QString &text)
{
    logLine(text);
}

void PhotoFrame::statusChanged(std::string_view text)
{
    // A string_view need not end in a null, so its size is passed explicitly.
    logLine(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

} // namespace cli
