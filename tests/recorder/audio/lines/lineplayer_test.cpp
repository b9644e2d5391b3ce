// The player of a line in the lines window over a real line recorder and player, both on the
// test doubles of their devices. The playback device holds what it is given without playing
// it, so the position stays where a seek put it.
#include "recorder/archive/recordids.h"
#include "recorder/audio/device/audioplayer.h"
#include "recorder/audio/device/audiorecorder.h"
#include "recorder/audio/lines/lineplayer.h"
#include "recorder/audio/lines/linerecorder.h"
#include "recorder/audio/linetemplate.h"
#include "recorder/audio/wavecollection.h"
#include "recorder/base/runningconfig.h"
#include "tests/recorder/audio/device/fakewavedevices.h"
#include "tests/recorder/audio/device/waitfor.h"
#include "tests/support/linewaves.h"
#include "tests/support/manualclock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Button = LinePlayer::Button;
constexpr int kLine = 3;
constexpr int kBytesPerSecond = 8000;

class LinePlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(drop);
        silentTemplate.Wave().setImage(lineTemplateImage());
        options().active = true;
        options().type = 0;
        texts[29] = QStringLiteral("Continuă");
        texts[30] = QStringLiteral("Pauză");
        texts[31] = QStringLiteral("Linia");
        texts[32] = QStringLiteral("inactivă");
        recorder = std::make_unique<LineRecorder>(kLine, context);
        recorder->AudioRecorder().SetBackendFactory(fakeCaptureFactory(capture));
        player = std::make_unique<LinePlayer>(kLine, *recorder, config, texts, clock);
        player->Play().SetBackendFactory(fakePlaybackFactory(playback));
        playback->playsAtOnce = false;
    }

    LineOptions& options() { return config.lines[kLine - 1]; }

    // The line listens on the capture double.
    void startLine()
    {
        recorder->start({}, {}, false, false, -1);
        ASSERT_TRUE(processEventsUntil([&] { return capture->starts.load() == 1; }));
        player->ActivareLinia(true);
    }

    // `seconds` one-second buffers through the line's level step.
    void feed(char sample, int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            clock.advanceMs(1000);
            const qsizetype before = levels;
            capture->feed(QByteArray(kBytesPerSecond, sample));
            ASSERT_TRUE(processEventsUntil([&] { return levels > before; }));
        }
    }

    // A conversation of `sample`s that the line keeps and closes into a recording.
    void conversation(char sample)
    {
        const qsizetype before = closed;
        ASSERT_NO_FATAL_FAILURE(feed(sample, 12));
        ASSERT_NO_FATAL_FAILURE(feed(char(128), 5));
        ASSERT_TRUE(processEventsUntil([&] { return closed > before; }));
        ASSERT_TRUE(processEventsUntil([&] { return recorder->AudioRecorder().Active(); }));
    }

    // The player holds `ms` of distinct samples and has opened on them.
    void playing(qint64 ms)
    {
        TWave wave;
        writeLineWave(wave, distinctSamples(ms * 8));
        player->Play().SetWave(&wave);
        player->ActivareLinia(true);
        player->Redare();
        player->Play().WaitForStart();
        ASSERT_TRUE(player->Play().Active());
    }

    void stopAndWait()
    {
        player->Stop();
        player->Play().WaitForStop();
    }

    std::vector<bool> buttons() const
    {
        std::vector<bool> out;
        for (int position = 1; position <= LinePlayer::kButtonCount; ++position)
            out.push_back(player->enabled(static_cast<Button>(position)));
        return out;
    }

    QTemporaryDir dir;
    QString work = dir.path() + QStringLiteral("/Temp/");
    QString drop = dir.path() + QStringLiteral("/Messages/");
    ManualClock clock{QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0))};
    RunningConfig config;
    MessageTexts texts;
    RecordIdGenerator ids{clock};
    TWaveStorage silentTemplate;
    TWaveCollection prompts;
    LineContext context{clock, config, ids, work, drop, silentTemplate, prompts};
    std::shared_ptr<FakeCaptureDevice> capture = std::make_shared<FakeCaptureDevice>();
    std::shared_ptr<FakePlaybackDevice> playback = std::make_shared<FakePlaybackDevice>();
    std::unique_ptr<LineRecorder> recorder;
    std::unique_ptr<LinePlayer> player;
    qsizetype levels = 0;
    qsizetype closed = 0;

    void connectCounters()
    {
        QObject::connect(recorder.get(), &LineRecorder::levelChanged, [this](int) { ++levels; });
        QObject::connect(recorder.get(), &LineRecorder::recordingClosed,
                         [this](const QString&) { ++closed; });
    }
};

TEST_F(LinePlayerTest, ButtonsFollowTheLineAndThePlayer)
{
    const std::vector<bool> none(10, false);
    const std::vector<bool> idle{true,  false, false, false, false,
                                 false, false, true,  false, false};
    const std::vector<bool> busy{false, true, true, true, true, true, true, true, true, true};

    EXPECT_EQ(buttons(), none) << "before the line is shown";
    player->ActivareLinia(false);
    EXPECT_EQ(buttons(), none);
    EXPECT_EQ(player->caption(), QStringLiteral("Linia 3 (inactivă)"));
    player->ActivareLinia(true);
    EXPECT_EQ(buttons(), idle);
    EXPECT_EQ(player->caption(), QStringLiteral("Linia 3"));
    EXPECT_EQ(player->durationText(), QStringLiteral("  "));
    EXPECT_EQ(player->volumeText(), QStringLiteral("  "));

    ASSERT_NO_FATAL_FAILURE(playing(20000));
    EXPECT_EQ(buttons(), busy);
    EXPECT_EQ(player->volumeText(), QStringLiteral("50 %"));
    EXPECT_EQ(player->Play().Volume(), 50);
    EXPECT_EQ(player->durationText(), QStringLiteral("00:00:00/00:00:20"));
    EXPECT_EQ(player->pauseHint(), QStringLiteral("Pauză"));
    player->Pauza();
    EXPECT_TRUE(player->Play().Paused());
    EXPECT_EQ(player->pauseHint(), QStringLiteral("Continuă"));
    player->Pauza();
    EXPECT_EQ(player->pauseHint(), QStringLiteral("Pauză"));

    // The options confirm the line again while it plays: the playback stays controllable.
    player->ActivareLinia(true);
    EXPECT_EQ(buttons(), busy);
    EXPECT_EQ(player->volumeText(), QStringLiteral("50 %"));

    // Paused, then stopped: the next play does not open paused.
    player->Pauza();
    stopAndWait();
    EXPECT_EQ(buttons(), idle);
    EXPECT_EQ(player->durationText(), QStringLiteral("  "));
    player->Redare();
    player->Play().WaitForStart();
    EXPECT_FALSE(player->Play().Paused());

    // Switched off while playing: the player stops, and its close enables nothing.
    player->ActivareLinia(false);
    player->Play().WaitForStop();
    EXPECT_FALSE(player->Play().Active());
    EXPECT_EQ(buttons(), none);
    EXPECT_EQ(player->caption(), QStringLiteral("Linia 3 (inactivă)"));
}

TEST_F(LinePlayerTest, SeekAndVolumeEdges)
{
    const struct
    {
        const char* name;
        qint64 lengthMs;
        qint64 fromMs;
        void (LinePlayer::*press)();
        qint64 toMs;
    } seeks[] = {
        {"back at 10 000 stays", 20000, 10000, &LinePlayer::Inapoi, 10000},
        {"back at 10 001 steps", 20000, 10001, &LinePlayer::Inapoi, 5001},
        {"forward at 4000 of 14 000 stays", 14000, 4000, &LinePlayer::Inainte, 4000},
        {"forward at 3000 of 14 000 steps", 14000, 3000, &LinePlayer::Inainte, 8000},
        {"forward on a wave below 10 s stays", 8000, 1000, &LinePlayer::Inainte, 1000},
        {"to the end", 20000, 1000, &LinePlayer::LaSfarsit, 15000},
        {"to the end of a wave below 5 s is the start", 3000, 1000, &LinePlayer::LaSfarsit, 0},
        {"to the start", 20000, 12000, &LinePlayer::LaInceput, 1},
    };
    for (const auto& row : seeks) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(playing(row.lengthMs));
        player->Play().SetPosition(row.fromMs);
        (player.get()->*row.press)();
        EXPECT_EQ(player->Play().Position(), row.toMs);
        stopAndWait();
    }

    const struct
    {
        int from;
        void (LinePlayer::*press)();
        int to;
    } volumes[] = {{85, &LinePlayer::VolumPlus, 95},   {95, &LinePlayer::VolumPlus, 100},
                   {100, &LinePlayer::VolumPlus, 100}, {15, &LinePlayer::VolumMinus, 5},
                   {5, &LinePlayer::VolumMinus, 0},    {0, &LinePlayer::VolumMinus, 0}};
    ASSERT_NO_FATAL_FAILURE(playing(20000));
    for (const auto& row : volumes) {
        SCOPED_TRACE(row.from);
        player->Play().SetVolume(quint16(row.from));
        (player.get()->*row.press)();
        EXPECT_EQ(player->Play().Volume(), row.to);
        EXPECT_EQ(player->volumeText(), QString::number(row.to) + QStringLiteral(" %"));
    }

    // Idle, the transport buttons do nothing.
    stopAndWait();
    player->Play().SetVolume(40);
    player->VolumPlus();
    player->Inainte();
    EXPECT_EQ(player->Play().Volume(), 40);
    EXPECT_EQ(player->Play().Position(), 0);
}

TEST_F(LinePlayerTest, PlayOnALevelLineWithoutARecordingDoesNothing)
{
    ASSERT_NO_FATAL_FAILURE(startLine());
    player->Redare();
    EXPECT_FALSE(player->Play().Active());
    EXPECT_EQ(playback->opens.load(), 0);
}

TEST_F(LinePlayerTest, AContinuousLinePlaysTheSegmentAsItWasAtThePress)
{
    options().type = 3;
    player->ActivareLinia(true);
    const QByteArray first = distinctSamples(3 * kBytesPerSecond);
    writeLineWave(recorder->WaveStorage().Wave(), first);
    player->Redare();
    player->Play().WaitForStart();
    ASSERT_TRUE(player->Play().Active());
    EXPECT_EQ(player->Play().Wave().image(), recorder->WaveStorage().Wave().image());

    writeLineWave(recorder->WaveStorage().Wave(), first + QByteArray(8000, char(200)));
    EXPECT_TRUE(player->Play().Active()) << "the segment is not the player's wave";
    EXPECT_EQ(player->Play().Wave().samples().toByteArray(), first);
    EXPECT_EQ(player->Play().Wave().Length(), 3000);
}

TEST_F(LinePlayerTest, ARecordingClosedWhilePlayingIsNotGivenToThePlayer)
{
    connectCounters();
    ASSERT_NO_FATAL_FAILURE(startLine());
    const auto holds = [&](char sample) {
        return player->Play().Wave().samples().contains(QByteArrayView(QByteArray(100, sample)));
    };

    ASSERT_NO_FATAL_FAILURE(conversation(char(200)));
    EXPECT_TRUE(holds(char(200))) << "an idle player gets the closed recording";

    player->Redare();
    player->Play().WaitForStart();
    ASSERT_TRUE(player->Play().Active());
    ASSERT_NO_FATAL_FAILURE(conversation(char(220)));
    EXPECT_TRUE(holds(char(200)));
    EXPECT_FALSE(holds(char(220)));
    EXPECT_TRUE(player->Play().Active()) << "the closed recording did not stop the playback";

    stopAndWait();
    EXPECT_TRUE(holds(char(200))) << "until the next close";
    ASSERT_NO_FATAL_FAILURE(conversation(char(240)));
    EXPECT_TRUE(holds(char(240)));
    EXPECT_EQ(closed, 3);
}

TEST_F(LinePlayerTest, AContinuousLineCaptionShowsItsOwnRunAndSegment)
{
    options().type = 3;
    connectCounters();
    ASSERT_NO_FATAL_FAILURE(startLine());
    writeLineWave(recorder->WaveStorage().Wave(), QByteArray(42 * kBytesPerSecond, char(128)));
    ASSERT_NO_FATAL_FAILURE(feed(char(200), 7));
    EXPECT_EQ(player->caption(), QStringLiteral("Linia 3 (00:00:07/00:00:42)"));

    // Switched off: the closing recorder's last events leave the line shown as off.
    recorder->deactivate();
    player->ActivareLinia(false);
    recorder->AudioRecorder().WaitForStop();
    EXPECT_EQ(player->caption(), QStringLiteral("Linia 3 (inactivă)"));
    EXPECT_FALSE(recorder->TMCanal().isActive()) << "a switched-off line has no run step";
}

TEST_F(LinePlayerTest, ExportWritesThePlayersWave)
{
    const QString path = dir.path() + QStringLiteral("/") + player->proposedExportName();
    EXPECT_EQ(player->proposedExportName(), QStringLiteral("Export Canal 3.wav"));
    player->ActivareLinia(true);
    EXPECT_FALSE(player->canExport()) << "nothing recorded yet";
    EXPECT_FALSE(player->exportWave(path));
    EXPECT_FALSE(QFile::exists(path));

    ASSERT_NO_FATAL_FAILURE(playing(6000));
    ASSERT_TRUE(player->exportWave(path)) << "also while it plays";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), player->Play().Wave().image());

    options().active = false;
    EXPECT_FALSE(player->canExport()) << "a line that does not record";
    options().active = true;
    EXPECT_FALSE(player->exportWave(dir.path() + QStringLiteral("/no/such/folder/x.wav")));
}

} // namespace
