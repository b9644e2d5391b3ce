#include "recorder/audio/device/audioplayer.h"
#include "recorder/browser/playbackcaptions.h"
#include "recorder/browser/playbackcontrol.h"
#include "recorder/browser/rowlook.h"
#include "tests/recorder/archive/archivefixture.h"
#include "tests/recorder/audio/device/fakewavedevices.h"
#include "tests/recorder/audio/device/waitfor.h"
#include "tests/support/linewaves.h"

#include <QSignalSpy>

namespace {

using Action = PlaybackControl::Action;
using State = PlaybackControl::State;

const QString kFirst = QStringLiteral("2024031409301512345678");
const QString kSecond = QStringLiteral("2024031409451587654321");
const QString kLine = QStringLiteral("001");
constexpr int kBytesPerSecond = 8000;

QByteArray lineWaveFile(const QByteArray& samples)
{
    TWave wave;
    writeLineWave(wave, samples);
    return wave.image();
}

MessageTexts playbackTexts()
{
    MessageTexts texts;
    texts[11] = QStringLiteral("Poziţie");
    texts[12] = QStringLiteral("Durata");
    texts[13] = QStringLiteral("Volum");
    return texts;
}

class PlaybackControlTest : public ArchiveFixture
{
protected:
    PlaybackControlTest()
    {
        QDir().mkpath(tempFolder());
        player.SetBackendFactory(fakePlaybackFactory(device));
        control.Activare(true);
    }

    // Stores a recording of `seconds` of distinct samples under `id` and returns its samples.
    QByteArray storeRecording(const QString& id, int seconds)
    {
        const QByteArray samples = distinctSamples(qsizetype(seconds) * kBytesPerSecond);
        storeAttachment(QDate(2024, 3, 14), kLine, id, lineWaveFile(samples));
        return samples;
    }

    QStringList tempFiles() const { return QDir(tempFolder()).entryList(QDir::Files, QDir::Name); }

    // Stops a playback and lets its deactivation run.
    void stopAndSettle()
    {
        control.Stop();
        ASSERT_TRUE(processEventsUntil([&] { return control.state() == State::Idle; }));
        player.WaitForStop();
    }

    std::shared_ptr<FakePlaybackDevice> device = std::make_shared<FakePlaybackDevice>();
    TAudioPlayer player;
    MessageTexts texts = playbackTexts();
    PlaybackControl control{player, store, texts};
};

// The enabled state of the nine actions, in the order of the enum.
std::array<bool, PlaybackControl::kActionCount> enabledActions(const PlaybackControl& control)
{
    std::array<bool, PlaybackControl::kActionCount> result{};
    for (int i = 0; i < PlaybackControl::kActionCount; ++i)
        result[size_t(i)] = control.enabled(Action(i));
    return result;
}

constexpr std::array<bool, 9> kIdle{true, false, false, false, false, false, false, false, false};
constexpr std::array<bool, 9> kPlaying{false, true, true, true, true, true, true, true, true};
constexpr std::array<bool, 9> kPaused{true, false, true, true, true, true, true, true, true};
constexpr std::array<bool, 9> kNothing{};

TEST_F(PlaybackControlTest, ActionsFollowTheStateTable)
{
    device->playsAtOnce = false;
    storeRecording(kFirst, 20);
    EXPECT_EQ(enabledActions(control), kIdle);

    struct Step
    {
        const char* name;
        std::function<void()> act;
        State state;
        std::array<bool, 9> enabled;
    };
    const std::vector<Step> steps = {
        {"play", [&] { control.Redare(kFirst, kLine); }, State::Playing, kPlaying},
        {"pause", [&] { control.Pauza(); }, State::Paused, kPaused},
        {"resume", [&] { control.Redare(kFirst, kLine); }, State::Playing, kPlaying},
        {"pause again", [&] { control.Pauza(); }, State::Paused, kPaused},
        {"stop while paused", [&] { stopAndSettle(); }, State::Idle, kIdle},
        {"play again", [&] { control.Redare(kFirst, kLine); }, State::Playing, kPlaying},
        {"stop while playing", [&] { stopAndSettle(); }, State::Idle, kIdle},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(control.state(), step.state);
        EXPECT_EQ(enabledActions(control), step.enabled);
        EXPECT_EQ(control.positionTimerActive(), step.state != State::Idle);
        EXPECT_EQ(control.PlayingRecordingId(), step.state != State::Idle ? kFirst : QString());
    }
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(PlaybackControlTest, PlayRightAfterStopWhilePausedLoadsTheRecordingAgain)
{
    // "Stop" enables "Redare" while the device is still closing; a "Redare" then must not
    // resume the closing player (which plays nothing) but wait and load the row again.
    device->playsAtOnce = false;
    storeRecording(kFirst, 20);
    control.Redare(kFirst, kLine);
    control.Pauza();
    ASSERT_EQ(control.state(), State::Paused);
    const int opens = device->opens;

    control.Stop();
    ASSERT_TRUE(control.enabled(Action::Redare));
    control.Redare(kFirst, kLine);
    EXPECT_EQ(device->opens, opens + 1) << "the device is opened again for the recording";
    EXPECT_EQ(control.state(), State::Playing);
    EXPECT_EQ(enabledActions(control), kPlaying);
    EXPECT_EQ(control.PlayingRecordingId(), kFirst);
    EXPECT_EQ(tempFiles().size(), 1);
    stopAndSettle();
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(PlaybackControlTest, TheRowPlayedIsKnownWhileItsRecordingIsLoaded)
{
    // The audit row of a playback names the call from it.
    device->playsAtOnce = false;
    storeRecording(kFirst, 20);
    CallRecordRow row;
    row.c1 = QDate(2024, 3, 14);
    row.c4 = QStringLiteral("0722111222");
    row.c9 = kFirst;
    row.c12 = kLine;
    QSignalSpy started(&control, &PlaybackControl::playbackStarted);
    control.Redare(row);
    ASSERT_EQ(started.count(), 1);
    ASSERT_TRUE(control.playingRow());
    EXPECT_EQ(control.playingRow()->c4, row.c4);
    stopAndSettle();
    EXPECT_FALSE(control.playingRow());
    // A row whose recording is missing plays nothing and names nothing.
    CallRecordRow missing = row;
    missing.c9 = kSecond;
    control.Redare(missing);
    EXPECT_FALSE(control.playingRow());
}

TEST_F(PlaybackControlTest, ForwardIsEnabledOnlyWhereItSteps)
{
    device->playsAtOnce = false;
    storeRecording(kFirst, 60);
    storeRecording(kSecond, 3);
    const struct
    {
        const char* name;
        QString recording;
        std::function<void()> move;
        bool enabled;
    } rows[] = {
        {"at the start", kFirst, [] {}, true},
        {"at 49 s of 60 s", kFirst,
         [&] {
             player.SetPosition(49000);
             control.TMDurataTimer();
         },
         true},
        {"at 50 s of 60 s, seen at the position tick", kFirst,
         [&] {
             player.SetPosition(50000);
             control.TMDurataTimer();
         },
         false},
        {"after forward from 45 s", kFirst,
         [&] {
             player.SetPosition(45000);
             control.Inainte();
         },
         false},
        {"after to the end", kFirst, [&] { control.LaSfarsit(); }, false},
        {"after to the end and to the start", kFirst,
         [&] {
             control.LaSfarsit();
             control.LaInceput();
         },
         true},
        {"a recording shorter than 10 s always steps", kSecond,
         [&] {
             player.SetPosition(2000);
             control.TMDurataTimer();
         },
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        control.Redare(row.recording, kLine);
        ASSERT_EQ(control.state(), State::Playing);
        row.move();
        EXPECT_EQ(control.enabled(Action::Inainte), row.enabled);
        EXPECT_TRUE(control.enabled(Action::Inapoi));
        stopAndSettle();
    }
}

TEST_F(PlaybackControlTest, LogoutStopsThePlayerAndLeavesEveryActionDisabled)
{
    device->playsAtOnce = false;
    storeRecording(kFirst, 20);
    control.Redare(kFirst, kLine);
    ASSERT_EQ(control.state(), State::Playing);

    control.Activare(false);
    EXPECT_EQ(control.state(), State::Idle);
    EXPECT_EQ(enabledActions(control), kNothing) << "the stop must not enable Redare again";
    EXPECT_TRUE(control.PlayingRecordingId().isEmpty());
    EXPECT_TRUE(tempFiles().isEmpty());

    control.Redare(kFirst, kLine);
    EXPECT_EQ(control.state(), State::Idle) << "nobody is logged in";
    EXPECT_EQ(device->opens, 1);

    control.Activare(true);
    EXPECT_EQ(enabledActions(control), kIdle);
}

TEST_F(PlaybackControlTest, SeekActionsMoveThePositionAsTheRulesSay)
{
    device->playsAtOnce = false;
    storeRecording(kFirst, 60);
    struct Row
    {
        const char* name;
        QString recording;
        qint64 fromMs;
        void (PlaybackControl::*action)();
        qint64 expectedMs;
    };
    const std::vector<Row> rows = {
        {"back at 8000 ms does nothing", kFirst, 8000, &PlaybackControl::Inapoi, 8000},
        {"back at 10000 ms does nothing", kFirst, 10000, &PlaybackControl::Inapoi, 10000},
        {"back at 12000 ms moves to 7000 ms", kFirst, 12000, &PlaybackControl::Inapoi, 7000},
        {"forward at 55 s of 60 s does nothing", kFirst, 55000, &PlaybackControl::Inainte, 55000},
        {"forward at 50 s of 60 s does nothing", kFirst, 50000, &PlaybackControl::Inainte, 50000},
        {"forward at 40 s of 60 s moves to 45 s", kFirst, 40000, &PlaybackControl::Inainte, 45000},
        {"to the start", kFirst, 33000, &PlaybackControl::LaInceput, 0},
        {"to the end", kFirst, 1000, &PlaybackControl::LaSfarsit, 55000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        control.Redare(row.recording, kLine);
        ASSERT_EQ(control.state(), State::Playing);
        player.SetPosition(row.fromMs);
        (control.*row.action)();
        EXPECT_EQ(player.Position(), row.expectedMs);
        if (row.expectedMs != row.fromMs) {
            EXPECT_EQ(control.positionCaption(),
                      playbackPositionCaption(texts, row.expectedMs, 60000));
        }
        stopAndSettle();
    }
}

TEST_F(PlaybackControlTest, SeekingPastTheEndOfAShortRecordingEndsItQuietly)
{
    device->playsAtOnce = false;
    storeRecording(kSecond, 3);
    for (const auto action : {&PlaybackControl::Inainte, &PlaybackControl::LaSfarsit}) {
        control.Redare(kSecond, kLine);
        ASSERT_EQ(control.state(), State::Playing);
        player.SetPosition(2000);
        (control.*action)();
        // The device plays on until the player has closed.
        ASSERT_TRUE(processEventsUntil([&] {
            device->play(kBytesPerSecond);
            return control.state() == State::Idle;
        })) << "forward below 10 s of length always steps, here beyond the end; to the end "
               "of a recording shorter than 5 s starts it again";
        player.WaitForStop();
        EXPECT_EQ(enabledActions(control), kIdle);
        EXPECT_TRUE(tempFiles().isEmpty());
    }
}

TEST_F(PlaybackControlTest, VolumeStaysWithinItsBounds)
{
    device->playsAtOnce = false;
    storeRecording(kFirst, 20);
    EXPECT_EQ(player.Volume(), PlaybackControl::kStartVolume);
    EXPECT_TRUE(player.Options().testFlag(TWaveOutOption::woSetVolume));
    control.Redare(kFirst, kLine);
    ASSERT_EQ(control.state(), State::Playing);
    EXPECT_EQ(control.volumeCaption(), QStringLiteral("Volum 50 %"));

    struct Row
    {
        const char* name;
        quint16 from;
        void (PlaybackControl::*action)();
        quint16 expected;
    };
    const std::vector<Row> rows = {
        {"95 up gives 100", 95, &PlaybackControl::VolumPlus, 100},
        {"90 up gives 100", 90, &PlaybackControl::VolumPlus, 100},
        {"100 up stays 100", 100, &PlaybackControl::VolumPlus, 100},
        {"50 up gives 60", 50, &PlaybackControl::VolumPlus, 60},
        {"5 down gives 0", 5, &PlaybackControl::VolumMinus, 0},
        {"10 down gives 0", 10, &PlaybackControl::VolumMinus, 0},
        {"0 down stays 0", 0, &PlaybackControl::VolumMinus, 0},
        {"50 down gives 40", 50, &PlaybackControl::VolumMinus, 40},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        player.SetVolume(row.from);
        (control.*row.action)();
        EXPECT_EQ(player.Volume(), row.expected);
        EXPECT_EQ(control.volumeCaption(), QStringLiteral("Volum %1 %").arg(row.expected));
    }
}

TEST_F(PlaybackControlTest, PositionTimerShowsWhatThePlayerHasPlayed)
{
    device->playsAtOnce = false;
    storeRecording(kFirst, 90);
    QSignalSpy captions(&control, &PlaybackControl::captionsChanged);
    control.Redare(kFirst, kLine);
    EXPECT_EQ(control.positionCaption(), QStringLiteral("Poziţie 00:00:00 / Durata 00:01:30"));
    ASSERT_TRUE(processEventsUntil([&] { return device->writtenSize() == device->capacity; }));

    device->play(kBytesPerSecond);
    ASSERT_TRUE(processEventsUntil([&] {
        return player.Position() == 1000 && device->writtenSize() == 2 * device->capacity;
    }));
    device->play(kBytesPerSecond / 2);
    ASSERT_TRUE(processEventsUntil([&] { return player.Position() == 1500; }));
    const qsizetype before = captions.size();
    control.TMDurataTimer();
    EXPECT_EQ(control.positionCaption(), QStringLiteral("Poziţie 00:00:01 / Durata 00:01:30"));
    EXPECT_EQ(captions.size(), before + 1);

    stopAndSettle();
    EXPECT_TRUE(control.positionCaption().isEmpty());
    EXPECT_TRUE(control.volumeCaption().isEmpty());
}

TEST_F(PlaybackControlTest, PausingThenPlayingAnotherRowResumesTheFirst)
{
    player.SetVolume(100); // the device receives the stored samples unchanged
    device->playsAtOnce = false;
    const QByteArray first = storeRecording(kFirst, 20);
    storeRecording(kSecond, 20);
    control.Redare(kFirst, kLine);
    const QString file = control.PlaybackTempFile();
    control.Pauza();
    ASSERT_EQ(control.state(), State::Paused);

    control.Redare(kSecond, kLine);
    EXPECT_EQ(control.state(), State::Playing);
    EXPECT_EQ(control.PlayingRecordingId(), kFirst);
    EXPECT_EQ(control.PlaybackTempFile(), file);
    EXPECT_EQ(enabledActions(control), kPlaying);
    EXPECT_EQ(device->opens, 1) << "resumed, not opened again";
    ASSERT_TRUE(processEventsUntil([&] { return device->writtenSize() == device->capacity; }));
    EXPECT_EQ(device->writtenSince(0), first.left(device->capacity));
}

TEST_F(PlaybackControlTest, PlayingAnotherRowWhilePlayingReplacesTheRecording)
{
    player.SetVolume(100); // the device receives the stored samples unchanged
    device->playsAtOnce = false;
    storeRecording(kFirst, 20);
    const QByteArray second = storeRecording(kSecond, 20);
    QSignalSpy playing(&control, &PlaybackControl::playingRecordingChanged);
    control.Redare(kFirst, kLine);
    const QString firstFile = control.PlaybackTempFile();
    ASSERT_TRUE(processEventsUntil([&] { return device->writtenSize() == device->capacity; }));
    clock.advanceMs(7);

    control.Redare(kSecond, kLine);
    ASSERT_EQ(control.state(), State::Playing);
    EXPECT_EQ(control.PlayingRecordingId(), kSecond);
    EXPECT_EQ(enabledActions(control), kPlaying);
    EXPECT_FALSE(QFile::exists(firstFile));
    EXPECT_EQ(tempFiles(), QStringList{QFileInfo(control.PlaybackTempFile()).fileName()});
    ASSERT_EQ(playing.size(), 3);
    EXPECT_EQ(playing.at(2).at(0).toString(), kSecond);
    ASSERT_TRUE(processEventsUntil(
        [&] { return device->opens == 2 && device->writtenSize() >= device->capacity * 2; }));
    EXPECT_EQ(device->writtenSince(device->writtenSize() - device->capacity),
              second.left(device->capacity));
}

TEST_F(PlaybackControlTest, AtTheEndTheFileIsGoneAndTheRowShowsItsOwnIconAgain)
{
    player.SetVolume(100); // the device receives the stored samples unchanged
    const QByteArray samples = storeRecording(kFirst, 2);
    CallRecordRow row;
    row.c9 = kFirst;
    row.c11 = true;
    row.c12 = kLine;
    QSignalSpy playing(&control, &PlaybackControl::playingRecordingChanged);

    control.Redare(row.c9, row.c12);
    const QString file = control.PlaybackTempFile();
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(iconOf(row, control.PlayingRecordingId()), RowIcon::Playing);

    ASSERT_TRUE(processEventsUntil([&] { return control.state() == State::Idle; }));
    player.WaitForStop();
    EXPECT_EQ(device->writtenSince(0), samples);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(tempFiles().isEmpty());
    EXPECT_TRUE(control.PlaybackTempFile().isEmpty());
    EXPECT_EQ(iconOf(row, control.PlayingRecordingId()), RowIcon::Voice);
    EXPECT_EQ(enabledActions(control), kIdle);
    EXPECT_FALSE(control.positionTimerActive());
    EXPECT_TRUE(player.Wave().Empty());
    ASSERT_EQ(playing.size(), 2);
    EXPECT_EQ(playing.at(0).at(0).toString(), kFirst);
    EXPECT_TRUE(playing.at(1).at(0).toString().isEmpty());
}

TEST_F(PlaybackControlTest, NothingPlayableLeavesTheActionsAndNoFile)
{
    const QString notAWave = QStringLiteral("2024031411000011111111");
    const QString noAudio = QStringLiteral("2024031411000022222222");
    const QString emptyWave = QStringLiteral("2024031411000033333333");
    storeAttachment(QDate(2024, 3, 14), kLine, notAWave, QByteArray(4000, '\x42'));
    storeAttachment(QDate(2024, 3, 14), kLine, noAudio, QByteArray());
    storeAttachment(QDate(2024, 3, 14), kLine, emptyWave, lineWaveFile(QByteArray()));
    struct Row
    {
        const char* name;
        QString c9;
        QString c12;
    };
    const std::vector<Row> rows = {
        {"row without recording", QString(), kLine},
        {"recording not in the archive", kSecond, kLine},
        {"archive of another line", kFirst, QStringLiteral("002")},
        {"stored bytes are not a wave", notAWave, kLine},
        {"stored without audio", noAudio, kLine},
        {"a wave without samples", emptyWave, kLine},
    };
    QSignalSpy actions(&control, &PlaybackControl::actionsChanged);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        control.Redare(row.c9, row.c12);
        EXPECT_EQ(control.state(), State::Idle);
        EXPECT_EQ(enabledActions(control), kIdle);
        EXPECT_TRUE(control.PlayingRecordingId().isEmpty());
        EXPECT_TRUE(tempFiles().isEmpty());
    }
    EXPECT_EQ(actions.size(), 0);
    EXPECT_EQ(device->opens, 0);
}

TEST(PlaybackCaptions, PositionAndVolumeTexts)
{
    const MessageTexts texts = playbackTexts();
    EXPECT_EQ(playbackPositionCaption(texts, 0, 3723999),
              QStringLiteral("Poziţie 00:00:00 / Durata 01:02:03"));
    EXPECT_EQ(playbackVolumeCaption(texts, 100), QStringLiteral("Volum 100 %"));
    EXPECT_EQ(playbackPositionCaption(MessageTexts{}, 1500, 2000),
              QStringLiteral(" 00:00:01 /  00:00:02"))
        << "texts not filled yet stay empty";
}

} // namespace
