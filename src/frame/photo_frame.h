// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversion/frame_buffer.h"
#include "conversion/pipeline.h"
#include "frame/clock.h"
#include "frame/folder_source.h"
#include "frame/panel_status.h"
#include "frame/schedule.h"
#include "frame/sent_frames.h"
#include "intake/photo_stepper.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace frame {

class PanelSender;

// A panel as the frame names it in its log and status file.
struct PanelAddress {
    QString name;
    QString host; // the controller's base address
    conversion::PanelColour colour; // how the frames it gets are converted
};

// What the frame is to do (`palimar-cli run` reads it from its command line).
struct FrameOptions {
    std::vector<PanelAddress> panels; // at least one; each gets every frame
    QString photoBase;             // a value intake::checkedPhotoBase() accepted
    qint64 photoId = 0;            // the first photo to look at
    QString folder;                // your own pictures instead of stock photos, when set
    FolderOrder order = FolderOrder::Shuffle;
    QString historyPath;           // the folder source's history file
    QString statusPath;            // where the panels' status is written; empty: nowhere
    ScheduleRules schedule;
    int cycles = 0;                // pictures to deliver before ending; 0: no end
    int maxIds = intake::PhotoStepper::kDefaultMaxIds;
    conversion::Reductions reductions{false, true, false, false};
    bool crop = true;
    bool applyExifOrientation = true; // turn a photo upright as its Exif tag says
    bool showWithoutWhite = true;  // show through /view2, as the window's default
    QString downloadPath = QString::fromLatin1(intake::PictureDownload::kDefaultFileName);
    qint64 maxDownloadBytes = intake::PictureDownload::kDefaultMaxBytes;
    Clock clock = systemClock();
    // Set from outside (a stop signal's handler, another thread) to end the work that
    // keeps the event loop from running, a conversion, at its next row; stop() ends
    // the rest. Null: only stop() ends the frame.
    const std::atomic<bool> *stopFlag = nullptr;
};

// The picture-frame cycle without a window: take the next picture (the stock photo of
// the current id, trying the next ids while downloads fail, up to maxIds; or the next
// picture of the folder), convert it as the window's `imPaint` does, once for each of
// the panels' colour options (panels whose options make the same frame share one),
// send each panel its frame through erase, upload and show, all panels at once, and
// when the schedule says so start again. A panel that already shows the very same frame is left alone; one that
// does not answer is tried again after a back-off wait while the others go on. Each
// line of what happens goes to stderr, the panels' status to a small file. Ends with
// finished(): 0 after `cycles` pictures or stop() (the stop flag during a conversion
// ends it too), 1 when a stock-photo step failed (no photo within maxIds ids, a file
// that cannot be written or converted).
class PhotoFrame : public QObject, private conversion::ConversionObserver {
    Q_OBJECT
public:
    PhotoFrame(const FrameOptions &options, Schedule schedule, QObject *parent = nullptr);
    ~PhotoFrame() override;

    // Runs the first step as the schedule says: at once unless in quiet hours.
    void start();
    // Ends at once: a download under way is dropped, the controllers get nothing more.
    void stop();

    qint64 counter() const { return m_counter; }

signals:
    // The counter moved; the caller stores it.
    void counterChanged(qint64 counter);
    // A frame of the picture has been made for these panels.
    void frameConverted(const QStringList &panels);
    // Every panel has had the `delivered`th picture, or has failed it; the wait for the
    // next one starts now.
    void pictureDelivered(int delivered);
    void finished(int exitCode);

private:
    void handleStepDue();
    void takeFolderPicture();
    void handlePhotoFound(const intake::PhotoFound &found);
    void handleSteppingFailed(const QString &statusText);
    void sendFrame(const QString &picture);
    void sendTo(PanelSender &panel);
    void handleRetryDue(PanelSender &panel);
    void handleSendFinished(PanelSender &panel, const QString &error);
    void handleCycleDone();
    struct Variant;
    Variant &variantFor(const conversion::PanelColour &colour);
    void armTimer(const QDateTime &due);
    void restoreStatus();
    void saveStatus();
    [[nodiscard]] bool anyPanelBusy() const;
    [[nodiscard]] conversion::Status convert(const QString &path);
    void setCounter(qint64 counter);
    void end(int exitCode);

    // conversion::ConversionObserver: the stop flag ends the conversion at the next row,
    // although the event loop that would report it is not running meanwhile.
    void statusChanged(std::string_view text) override;
    bool stopRequested() override { return m_stopping || stopFlagSet(); }
    [[nodiscard]] bool stopFlagSet() const;

    FrameOptions m_options;
    Schedule m_schedule;
    intake::PhotoStepper m_stepper;
    std::optional<FolderSource> m_folder;
    // One frame of the picture for the panels whose colour options make the same frame.
    struct Variant {
        conversion::PanelColour colour;
        conversion::FrameBuffer data;
        QByteArray digest; // frameDigest() of data
        QStringList panels;
    };
    std::vector<std::unique_ptr<Variant>> m_variants; // in the order of their first panels
    std::vector<std::unique_ptr<PanelSender>> m_panels;
    QHash<const PanelSender *, const Variant *> m_variantOf;
    SentFrames m_sentFrames;
    StatusBook m_status;
    QTimer m_due;
    QString m_picture;           // the name of the picture the frames were made of
    QSet<PanelSender *> m_awaited; // the panels this cycle's frame still goes to
    QDateTime m_nextDue;
    bool m_stepWaiting = false;  // a step fell due while a panel was still busy
    qint64 m_counter = 0;
    int m_delivered = 0;
    bool m_stopping = false;
    bool m_ended = false;
};

// One line on stderr, "HH:mm:ss.zzz text".
void logLine(const QString &text);

} // namespace frame
