// The position bar over the real player: a stored recording plays through ALSA's default
// device into the private PulseAudio of tools/test-audio.sh, and a click, a drag and the keys
// on the bar move the player's position. The player keeps playing while the test runs, so a
// position is checked as at least where the seek put it and less than the time the test can
// have taken since (the seeks are far apart).
#include "recorder/browser/playbackpositionbar.h"
#include "recorder/browser/positionbarmodel.h"
#include "tests/recorder/audio/device/waitfor.h"
#include "tests/recorder/browser/playbackaudiofixture.h"
#include "tests/support/linewaves.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QTest>

namespace {

constexpr int kSeconds = 120;
// Columns of the bar's track: a column is 0.2 s of the recording.
constexpr int kColumns = 601;
// How far the player may have played on between a seek and its check.
constexpr qint64 kSlackMs = 4000;

class PositionBarAudioTest : public PlaybackAudioFixture
{
protected:
    void SetUp() override
    {
        PlaybackAudioFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        model = std::make_unique<PositionBarModel>(*control, player);
        // In a window, as under the call list: the bar shows itself only while it has a
        // recording.
        window = std::make_unique<QWidget>();
        window->resize(kColumns + 2, 2 * PlaybackPositionBar::kHeightPx);
        bar = new PlaybackPositionBar(*model, window.get());
        // The track is the bar less its frame of one pixel on each side.
        bar->resize(kColumns + 2, PlaybackPositionBar::kHeightPx);
    }

    void TearDown() override
    {
        window.reset();
        model.reset();
        PlaybackAudioFixture::TearDown();
    }

    // The pixel of the bar over the track's column `column`.
    static QPoint at(int column) { return {1 + column, PlaybackPositionBar::kHeightPx / 2}; }
    static qint64 positionOf(int column)
    {
        return PositionBarModel::positionAtX(column, kColumns, kSeconds * 1000);
    }

    void expectNear(qint64 target)
    {
        EXPECT_GE(player.Position(), target);
        EXPECT_LT(player.Position(), target + kSlackMs);
        EXPECT_EQ(control->state(), PlaybackControl::State::Playing);
    }

    std::unique_ptr<PositionBarModel> model;
    std::unique_ptr<QWidget> window;
    PlaybackPositionBar* bar = nullptr;
};

TEST_F(PositionBarAudioTest, AClickADragAndTheKeysMoveTheRealPlayer)
{
    TWave wave;
    writeLineWave(wave, distinctSamples(qsizetype(kSeconds) * 8000));
    ASSERT_EQ(archive->ingestion().Adaugamesaj(
                  handOff(QStringLiteral("1"), QStringLiteral("001"), 2, wave.image())),
              RecordingIngestion::Outcome::Stored);
    const auto rows = liveRows();
    ASSERT_EQ(rows.size(), 1u);
    window->show();
    EXPECT_FALSE(bar->isVisible()) << "hidden while nothing is loaded";

    control->Redare(rows[0][8].toString(), rows[0][11].toString());
    ASSERT_EQ(control->state(), PlaybackControl::State::Playing);
    ASSERT_TRUE(bar->isVisible());
    ASSERT_TRUE(processEventsUntil([&] { return model->waveform().ready(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    {
        SCOPED_TRACE("a click");
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, at(300));
        expectNear(positionOf(300));
        EXPECT_TRUE(bar->hasFocus()) << "a click gives the bar the keys";
    }
    {
        SCOPED_TRACE("a drag");
        QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, at(100));
        expectNear(positionOf(100));
        QTest::mouseMove(bar, at(250));
        QTest::mouseMove(bar, at(450));
        expectNear(positionOf(450));
        QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, at(450));
    }
    {
        SCOPED_TRACE("keys");
        QTest::keyClick(bar, Qt::Key_Home);
        expectNear(0);
        model->TMPositionBarTimer();
        const qint64 from = model->positionMs();
        QTest::keyClick(bar, Qt::Key_PageDown);
        expectNear(from + PositionBarModel::kPageStepMs);
        model->TMPositionBarTimer();
        const qint64 before = model->positionMs();
        QTest::keyClick(bar, Qt::Key_Left);
        expectNear(before - PositionBarModel::kKeyStepMs);
    }
    {
        SCOPED_TRACE("what a screen reader is told");
        model->TMPositionBarTimer();
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(bar);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::Slider);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty());
        EXPECT_EQ(accessible->text(QAccessible::Value), model->valueText());
        EXPECT_TRUE(accessible->text(QAccessible::Value).endsWith(QStringLiteral(" / 00:02:00")));
        ASSERT_NE(accessible->valueInterface(), nullptr);
        EXPECT_EQ(accessible->valueInterface()->maximumValue().toLongLong(), kSeconds * 1000);
        // A screen reader's own value seeks too.
        accessible->valueInterface()->setCurrentValue(qint64(90000));
        expectNear(positionOf(PositionBarModel::xOfPosition(90000, kColumns, kSeconds * 1000)));
    }

    control->Stop();
    ASSERT_TRUE(
        processEventsUntil([&] { return control->state() == PlaybackControl::State::Idle; }));
    model->TMPositionBarTimer();
    EXPECT_FALSE(bar->isVisible());
}

} // namespace
