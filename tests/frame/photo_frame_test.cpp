// SPDX-License-Identifier: GPL-3.0-or-later
// The frame cycle against palimar-panel emulators on 127.0.0.1: each panel gets the
// frame made with its own colour options, panels with the same options share one
// conversion, a panel that does not answer holds up none of the others, and a panel
// that shows a frame already is not sent it again. The schedule runs on an injected
// clock.
#include "frame/photo_frame.h"
#include "support/core_application.h"
#include "support/panel_emulator_process.h"

#include "colour/ink_palette.h"
#include "colour/threshold_dither.h"
#include "conversion/pipeline.h"
#include "frame/panel_status.h"
#include "intake/frame_png.h"
#include "intake/panel_picture.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;
using testsupport::PanelEmulatorProcess;

constexpr int kRunTimeoutMs = 60'000;

conversion::PanelColour exactColours()
{
    return {};
}

conversion::PanelColour panelColours(const colour::InkPalette &palette, bool tone)
{
    conversion::PanelColour colour;
    colour.mode = conversion::ColourMode::Panel;
    colour.palette = palette;
    colour.tone.automatic = tone;
    return colour;
}

class FrameCycleTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(QDir(m_folder.path()).mkdir(QStringLiteral("pictures")));
        m_picture = m_folder.filePath(QStringLiteral("pictures/sunset.png"));
        ASSERT_TRUE(colourfulPicture().save(m_picture));
    }

    // Warm and cold colours side by side, which each colour setting renders its own way.
    static QImage colourfulPicture()
    {
        QImage picture(320, 240, QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient sky(0, 0, 320, 240);
        sky.setColorAt(0, QColor(250, 140, 40));
        sky.setColorAt(0.5, QColor(200, 40, 120));
        sky.setColorAt(1, QColor(30, 60, 160));
        painter.fillRect(picture.rect(), sky);
        painter.fillRect(QRect(40, 150, 240, 60), QColor(60, 150, 70));
        return picture;
    }

    // A panel on a fresh emulator.
    frame::PanelAddress emulated(const QString &name, const conversion::PanelColour &colour)
    {
        m_emulators.push_back(std::make_unique<PanelEmulatorProcess>());
        return {name, m_emulators.back()->base(), colour};
    }

    frame::FrameOptions options(std::vector<frame::PanelAddress> panels, int cycles)
    {
        frame::FrameOptions options;
        options.panels = std::move(panels);
        options.folder = m_folder.filePath(QStringLiteral("pictures"));
        options.order = frame::FolderOrder::Name;
        options.historyPath = m_folder.filePath(QStringLiteral("history.json"));
        options.statusPath = m_folder.filePath(QStringLiteral("status.json"));
        options.schedule.every = 1h;
        options.cycles = cycles;
        options.clock = [this] { return m_now; };
        return options;
    }

    // Runs the frame to its end; each delivered picture moves the clock on to the next
    // one's time.
    int run(const frame::FrameOptions &options, QList<QStringList> *converted = nullptr)
    {
        auto schedule = frame::Schedule::create(options.schedule);
        EXPECT_TRUE(schedule.ok());
        frame::PhotoFrame photoFrame(options, std::move(*schedule));
        QSignalSpy finished(&photoFrame, &frame::PhotoFrame::finished);
        QSignalSpy conversions(&photoFrame, &frame::PhotoFrame::frameConverted);
        QObject::connect(&photoFrame, &frame::PhotoFrame::pictureDelivered, &photoFrame,
                         [this] { m_now = m_now.addSecs(3600); });
        photoFrame.start();
        if (!finished.wait(kRunTimeoutMs))
            return -1;
        if (converted) {
            for (const QList<QVariant> &signal : conversions)
                converted->append(signal.at(0).toStringList());
        }
        return finished.at(0).at(0).toInt();
    }

    // The frame PNG the panel shows after a conversion of the picture with `colour`.
    QByteArray expectedFrame(const conversion::PanelColour &colour) const
    {
        conversion::Result<colour::Image> canvas =
            intake::LoadPanelPicture(m_picture, true, colour::Rgb{255, 255, 255}, intake::LoadControl{});
        EXPECT_TRUE(canvas.ok());
        conversion::FrameBuffer data;
        conversion::ConversionObserver quiet;
        colour::ThresholdRandom random(1);
        const conversion::ConversionOptions options{frame::FrameOptions{}.reductions, false, false, colour};
        (void)conversion::convertCanvas(std::move(*canvas), conversion::Entry::Named, options, data, quiet, random);
        return intake::encodeFramePng(data);
    }

    static int uploads(const PanelEmulatorProcess &emulator)
    {
        return int(emulator.requestLog().count(QStringLiteral("POST /upload 200")));
    }

    QTemporaryDir m_folder;
    QString m_picture;
    QDateTime m_now{QDate(2026, 12, 13), QTime(12, 0)};
    std::vector<std::unique_ptr<PanelEmulatorProcess>> m_emulators;
};

TEST_F(FrameCycleTest, EachPanelGetsTheFrameOfItsOwnColoursConvertedOncePerSetting)
{
    const conversion::PanelColour measured = panelColours(colour::measuredInks(), true);
    const conversion::PanelColour nominalFlat = panelColours(colour::nominalInks(), false);
    // Exact ignores the inks and the tone: these two share one frame.
    conversion::PanelColour exactWithInks = exactColours();
    exactWithInks.palette = colour::nominalInks();
    std::vector<frame::PanelAddress> panels{emulated(QStringLiteral("hall"), exactColours()),
                                            emulated(QStringLiteral("study"), measured),
                                            emulated(QStringLiteral("kitchen"), nominalFlat),
                                            emulated(QStringLiteral("stairs"), measured),
                                            emulated(QStringLiteral("porch"), exactWithInks)};
    for (const auto &emulator : m_emulators)
        ASSERT_FALSE(emulator->base().isEmpty());

    QList<QStringList> converted;
    ASSERT_EQ(run(options(panels, 1), &converted), 0);

    EXPECT_EQ(converted, (QList<QStringList>{{QStringLiteral("hall"), QStringLiteral("porch")},
                                             {QStringLiteral("study"), QStringLiteral("stairs")},
                                             {QStringLiteral("kitchen")}}));
    const QByteArray exactFrame = expectedFrame(exactColours());
    const QByteArray measuredFrame = expectedFrame(measured);
    const QByteArray nominalFrame = expectedFrame(nominalFlat);
    ASSERT_NE(exactFrame, measuredFrame);
    ASSERT_NE(measuredFrame, nominalFrame);
    ASSERT_NE(exactFrame, nominalFrame);
    const QByteArray expected[] = {exactFrame, measuredFrame, nominalFrame, measuredFrame, exactFrame};
    for (std::size_t i = 0; i < panels.size(); ++i)
        EXPECT_EQ(m_emulators[i]->get(QStringLiteral("/frame.png")), expected[i]) << panels[i].name.toStdString();
}

// Two pictures' time over one picture: the second refresh makes the same frames, which
// the live panels show already; the panel that does not answer is tried again at
// each refresh and holds up neither.
TEST_F(FrameCycleTest, APanelDownHoldsUpNoneAndAShownFrameIsNotSentAgain)
{
    const conversion::PanelColour measured = panelColours(colour::measuredInks(), true);
    std::vector<frame::PanelAddress> panels{emulated(QStringLiteral("hall"), exactColours()),
                                            emulated(QStringLiteral("study"), measured),
                                            {QStringLiteral("garage"), QStringLiteral("http://127.0.0.1:1"), measured}};
    ASSERT_FALSE(m_emulators[0]->base().isEmpty());
    ASSERT_FALSE(m_emulators[1]->base().isEmpty());

    QList<QStringList> converted;
    ASSERT_EQ(run(options(panels, 2), &converted), 0);

    EXPECT_EQ(converted.size(), 4); // two settings, two refreshes
    EXPECT_EQ(uploads(*m_emulators[0]), 1);
    EXPECT_EQ(uploads(*m_emulators[1]), 1);
    EXPECT_EQ(m_emulators[0]->get(QStringLiteral("/frame.png")), expectedFrame(exactColours()));
    EXPECT_EQ(m_emulators[1]->get(QStringLiteral("/frame.png")), expectedFrame(measured));

    auto status = frame::StatusBook::load(m_folder.filePath(QStringLiteral("status.json")));
    ASSERT_TRUE(status.ok()) << status.error().message;
    ASSERT_NE(status->find(QStringLiteral("garage")), nullptr);
    EXPECT_FALSE(status->find(QStringLiteral("garage"))->lastError.isEmpty());
    EXPECT_FALSE(status->find(QStringLiteral("garage"))->sentAt.isValid());
    for (const char *live : {"hall", "study"}) {
        const frame::PanelStatus *panel = status->find(QLatin1String(live));
        ASSERT_NE(panel, nullptr) << live;
        EXPECT_EQ(panel->lastFrame, "sunset.png") << live;
        EXPECT_TRUE(panel->lastError.isEmpty()) << live;
    }
    EXPECT_NE(status->find(QStringLiteral("hall"))->digest, status->find(QStringLiteral("study"))->digest);
}

} // namespace
