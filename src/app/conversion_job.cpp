// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion_job.h"

#include "colour/threshold_dither.h"
#include "intake/panel_picture.h"
#include "intake/reduced_canvas.h"

#include <QMetaObject>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>

namespace app {
namespace {

// Progress updates closer together than this are dropped: the bar cannot show them
// and each one costs the window a repaint.
constexpr std::chrono::milliseconds kProgressInterval{40};

// Runs on the worker thread and hands everything the window shows to `job`'s thread.
class HandOverObserver : public conversion::ConversionObserver {
public:
    HandOverObserver(ConversionJob &job, const std::atomic<bool> &stopRequest,
                     ConversionOutcome &outcome)
        : m_job(job), m_stopRequest(stopRequest), m_outcome(outcome)
    {
    }

    void statusChanged(std::string_view text) override
    {
        const QString status = QString::fromUtf8(text.data(), qsizetype(text.size()));
        QMetaObject::invokeMethod(
            &m_job, [job = &m_job, status] { emit job->statusChanged(status); },
            Qt::QueuedConnection);
    }

    void progressChanged(int position, int maximum) override
    {
        m_outcome.progressPosition = position;
        m_outcome.progressMaximum = maximum;
        const auto now = std::chrono::steady_clock::now();
        if (now - m_lastProgress < kProgressInterval)
            return;
        m_lastProgress = now;
        QMetaObject::invokeMethod(
            &m_job, [job = &m_job, position, maximum] { emit job->progressChanged(position, maximum); },
            Qt::QueuedConnection);
    }

    bool stopRequested() override { return m_stopRequest.load(std::memory_order_relaxed); }

private:
    ConversionJob &m_job;
    const std::atomic<bool> &m_stopRequest;
    ConversionOutcome &m_outcome;
    std::chrono::steady_clock::time_point m_lastProgress{};
};

// Written under a temporary name and renamed, so a failed write never leaves half a
// file behind under the real name.
conversion::Status saveAsBitmap(const QImage &picture, const QString &fileName)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "BMP") || !file.commit()) {
        return conversion::Error{QStringLiteral("Не удалось записать снимок в %1: %2")
                                     .arg(fileName, file.errorString())
                                     .toStdString()};
    }
    return conversion::success();
}

ConversionOutcome runConversion(ConversionRequest request, ConversionJob &job,
                                const std::atomic<bool> &stopRequest)
{
    ConversionOutcome outcome;
    outcome.entry = request.entry;
    outcome.frame = std::move(request.frame);
    conversion::ensureFrameSize(outcome.frame);
    if (!request.snapshot.isNull()) {
        const conversion::Status saved = saveAsBitmap(request.snapshot, request.fileName);
        if (!saved) {
            outcome.error = QString::fromStdString(saved.error().message);
            return outcome;
        }
    }
    intake::LoadControl control;
    // Only the entry whose encoding a stop request ends outright stops its decode too;
    // the file entry still runs its rows to the end of the bar.
    if (request.entry == conversion::Entry::Named)
        control.stop = &stopRequest;
    // One run at a time, so the process-wide generator is never shared between threads.
    colour::ThresholdRandom &random = colour::ThresholdRandom::process();
    auto loaded = intake::loadReducedCanvas(request.fileName, request.crop, request.background, control,
                                            request.options, random);
    if (!loaded) {
        // Escape during a long decode is a stop, which the window reports as such.
        if (!stopRequest.load())
            outcome.error = QString::fromStdString(loaded.error().message);
        return outcome;
    }
    outcome.landscape = loaded->canvas.width() > loaded->canvas.height();
    HandOverObserver observer(job, stopRequest, outcome);
    outcome.result = conversion::convertCanvas(std::move(loaded->canvas), request.entry, request.options,
                                               outcome.frame, observer, random, loaded->reductions);
    return outcome;
}

} // namespace

ConversionJob::ConversionJob(const std::atomic<bool> &stopRequest, QObject *parent)
    : QObject(parent), m_stopRequest(stopRequest)
{
    connect(&m_watcher, &QFutureWatcher<ConversionOutcome>::finished, this, [this] {
        m_running = false;
        emit finished();
    });
}

// Only while a run is under way: taking the outcome resets the future, which then
// never reports itself finished again.
ConversionJob::~ConversionJob()
{
    if (m_running)
        m_watcher.waitForFinished();
}

void ConversionJob::start(ConversionRequest request)
{
    Q_ASSERT(!m_running);
    m_running = true;
    m_watcher.setFuture(QtConcurrent::run(runConversion, std::move(request), std::ref(*this),
                                          std::cref(m_stopRequest)));
}

ConversionOutcome ConversionJob::takeOutcome()
{
    return m_watcher.future().takeResult();
}

} // namespace app
