// The position bar's engine and each user's volume, over the main window's player on a test
// device that plays only what the test lets it (so positions stay where a test put them).
#include "recorder/audio/device/audioplayer.h"
#include "recorder/browser/playbackcontrol.h"
#include "recorder/browser/positionbarmodel.h"
#include "recorder/browser/userplaybackvolume.h"
#include "shared/settingsstore.h"
#include "tests/recorder/archive/archivefixture.h"
#include "tests/recorder/audio/device/fakewavedevices.h"
#include "tests/recorder/audio/device/waitfor.h"
#include "tests/support/linewaves.h"

#include <QSignalSpy>

namespace {

using State = PlaybackControl::State;

const QString kFirst = QStringLiteral("2024031409301512345678");
const QString kSecond = QStringLiteral("2024031409451587654321");
const QString kLine = QStringLiteral("001");

TEST(PositionBarMappingTest, ColumnsAndPositions)
{
    const struct
    {
        const char* name;
        int x;
        int width;
        qint64 length;
        qint64 position;
    } rows[] = {
        {"first column is the start", 0, 101, 100000, 0},
        {"last column is the end", 100, 101, 100000, 100000},
        {"middle", 50, 101, 100000, 50000},
        {"left of the bar", -20, 101, 100000, 0},
        {"right of the bar", 500, 101, 100000, 100000},
        {"nothing loaded", 30, 101, 0, 0},
        {"a bar of one column", 0, 1, 100000, 0},
        {"no bar", 10, 0, 100000, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PositionBarModel::positionAtX(row.x, row.width, row.length), row.position);
    }
    // Over an hour on a wide bar every column's position maps back to that column.
    const qint64 hour = 3600000;
    for (int x = 0; x < 1280; ++x)
        ASSERT_EQ(
            PositionBarModel::xOfPosition(PositionBarModel::positionAtX(x, 1280, hour), 1280, hour),
            x);
    EXPECT_EQ(PositionBarModel::xOfPosition(-5, 100, hour), 0);
    EXPECT_EQ(PositionBarModel::xOfPosition(hour * 2, 100, hour), 99);
}

TEST(PositionBarMappingTest, KeysMoveWithinTheRecording)
{
    const qint64 length = 60000;
    const struct
    {
        const char* name;
        int key;
        qint64 from;
        std::optional<qint64> to;
    } rows[] = {
        {"right", Qt::Key_Right, 20000, 25000},
        {"left", Qt::Key_Left, 20000, 15000},
        {"page down", Qt::Key_PageDown, 20000, 50000},
        {"page up", Qt::Key_PageUp, 40000, 10000},
        {"left near the start stops at it", Qt::Key_Left, 3000, 0},
        {"right near the end stops before it", Qt::Key_Right, 58000, 59999},
        {"home", Qt::Key_Home, 40000, 0},
        {"end is 5 s before the end", Qt::Key_End, 1000, 55000},
        {"another key is not the bar's", Qt::Key_Up, 20000, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PositionBarModel::positionAfterKey(row.key, row.from, length), row.to);
    }
    EXPECT_EQ(PositionBarModel::positionAfterKey(Qt::Key_End, 0, 3000), 0)
        << "a recording shorter than 5 s";
}

class PositionBarTest : public ArchiveFixture
{
protected:
    PositionBarTest()
    {
        QDir().mkpath(tempFolder());
        device->playsAtOnce = false;
        player.SetBackendFactory(fakePlaybackFactory(device));
        control.Activare(true);
    }

    QByteArray storeRecording(const QString& id, int seconds)
    {
        const QByteArray samples = distinctSamples(qsizetype(seconds) * 8000);
        TWave wave;
        writeLineWave(wave, samples);
        storeAttachment(QDate(2024, 3, 14), kLine, id, wave.image());
        return samples;
    }

    void stopAndSettle()
    {
        control.Stop();
        ASSERT_TRUE(processEventsUntil([&] { return control.state() == State::Idle; }));
        player.WaitForStop();
        bar.TMPositionBarTimer();
    }

    bool peaksReady()
    {
        return processEventsUntil([&] { return bar.waveform().ready(); });
    }

    std::shared_ptr<FakePlaybackDevice> device = std::make_shared<FakePlaybackDevice>();
    TAudioPlayer player;
    MessageTexts texts;
    PlaybackControl control{player, store, texts};
    PositionBarModel bar{control, player};
};

TEST_F(PositionBarTest, ShownWhileARecordingIsLoadedWithItsPositionAndPeaks)
{
    const QByteArray samples = storeRecording(kFirst, 60);
    EXPECT_FALSE(bar.shown());
    control.Redare(kFirst, kLine);
    // Shown at once, not at the next tick.
    EXPECT_TRUE(bar.shown());
    EXPECT_EQ(bar.lengthMs(), 60000);
    ASSERT_TRUE(peaksReady());
    TWave wave;
    writeLineWave(wave, samples);
    const WavePeaks expected = WavePeaks::compute(wave.samples(), *wave.WaveFormat());
    ASSERT_EQ(bar.waveform().peaks().size(), expected.size());
    for (int i = 0; i < expected.size(); i += 97)
        ASSERT_EQ(bar.waveform().peaks().at(i), expected.at(i)) << "stretch " << i;

    // The device plays on: the ticks show it, and so does the accessible value.
    ASSERT_TRUE(processEventsUntil([&] {
        device->play(400);
        bar.TMPositionBarTimer();
        return bar.positionMs() >= 1500;
    }));
    EXPECT_LT(bar.positionMs(), 10000);
    EXPECT_TRUE(bar.valueText().startsWith(QStringLiteral("00:00:0")));
    EXPECT_TRUE(bar.valueText().endsWith(QStringLiteral(" / 00:01:00")));
    control.Pauza();
    bar.TMPositionBarTimer();
    EXPECT_TRUE(bar.shown()) << "a paused recording keeps its bar";
    stopAndSettle();
    EXPECT_FALSE(bar.shown());
    EXPECT_TRUE(bar.valueText().isEmpty());
}

TEST_F(PositionBarTest, ClicksDragsAndKeysSeekThePlayer)
{
    storeRecording(kFirst, 100);
    control.Redare(kFirst, kLine);
    ASSERT_TRUE(bar.shown());
    const int width = 101; // a column per second
    const struct
    {
        const char* name;
        std::function<bool()> act;
        qint64 position;
    } steps[] = {
        {"click at 40 s", [&] { return bar.seekToX(40, width); }, 40000},
        {"drag on to 70 s", [&] { return bar.seekToX(70, width); }, 70000},
        {"drag past the end stops before it", [&] { return bar.seekToX(400, width); }, 99999},
        {"home", [&] { return bar.seekByKey(Qt::Key_Home); }, 0},
        {"right", [&] { return bar.seekByKey(Qt::Key_Right); }, 5000},
        {"page down", [&] { return bar.seekByKey(Qt::Key_PageDown); }, 35000},
        {"left", [&] { return bar.seekByKey(Qt::Key_Left); }, 30000},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_TRUE(step.act());
        EXPECT_EQ(player.Position(), step.position);
        EXPECT_EQ(bar.positionMs(), step.position);
        EXPECT_EQ(control.state(), State::Playing);
    }
    // The playback caption follows at once, not at its next second.
    EXPECT_TRUE(control.positionCaption().contains(QStringLiteral("00:00:30")))
        << control.positionCaption().toStdString();
    EXPECT_FALSE(bar.seekByKey(Qt::Key_Up)) << "not the bar's key";

    // Nothing is loaded: nothing seeks, but the bar's keys stay the bar's.
    stopAndSettle();
    EXPECT_FALSE(bar.seekToX(10, width));
    EXPECT_TRUE(bar.seekByKey(Qt::Key_Right));
    EXPECT_EQ(player.Position(), 0);
}

TEST_F(PositionBarTest, PeaksAreComputedOncePerRecording)
{
    storeRecording(kFirst, 20);
    storeRecording(kSecond, 10);
    const struct
    {
        const char* name;
        QString recording;
        int computations;
    } plays[] = {
        {"first", kFirst, 1},
        {"first again", kFirst, 1},
        {"second", kSecond, 2},
        {"first after the second", kFirst, 3},
    };
    for (const auto& play : plays) {
        SCOPED_TRACE(play.name);
        control.Redare(play.recording, kLine);
        ASSERT_TRUE(peaksReady());
        // Pausing, seeking and the ticks keep the peaks.
        control.Pauza();
        bar.seekByKey(Qt::Key_Right);
        bar.TMPositionBarTimer();
        EXPECT_EQ(bar.waveform().computations(), play.computations);
        EXPECT_TRUE(bar.waveform().ready());
        stopAndSettle();
    }
}

TEST_F(PositionBarTest, AWaveWithoutRecordingIdGetsItsOwnPeaks)
{
    // A playback that did not come through "Redare" (no recording id) is shown all the same.
    TWave wave;
    writeLineWave(wave, QByteArray(16000, char(128)) + QByteArray(16000, char(255)));
    player.SetWave(&wave);
    player.SetActive(true);
    player.WaitForStart();
    bar.TMPositionBarTimer();
    ASSERT_TRUE(bar.shown());
    ASSERT_TRUE(peaksReady());
    EXPECT_EQ(bar.waveform().peaks().at(0), WavePeak{});
    EXPECT_EQ(bar.waveform().peaks().at(bar.waveform().peaks().size() - 1).high, 127.0f / 128.0f);
    bar.TMPositionBarTimer();
    EXPECT_EQ(bar.waveform().computations(), 1);
    player.SetActive(false);
    player.WaitForStop();
}

// Each user's volume, in the settings store of the main database across two sessions.
class UserVolumeTest : public PositionBarTest
{
protected:
    UserVolumeTest()
    {
        folder.createMainDatabase();
        storeRecording(kFirst, 60);
    }

    // One session of the recorder: its own connection, player and control.
    struct Session
    {
        Session(UserVolumeTest& test, AttachmentStore& attachments) : store(attachments)
        {
            db.open(test.folder.mainDatabase(), Database::OpenMode::ExistingOnly);
            player.SetBackendFactory(fakePlaybackFactory(test.device));
            control.Activare(true);
        }
        // Logs `user` in and plays the recording, so that the volume actions are enabled.
        void logIn(const QString& user)
        {
            control.Activare(true);
            volume.userChanged(user);
            control.Redare(kFirst, kLine);
        }

        Database db{QStringLiteral("CalvetraDatabase"), TestProgramFolder::key()};
        SettingsStore settings{db};
        TAudioPlayer player;
        MessageTexts texts;
        AttachmentStore& store;
        PlaybackControl control{player, store, texts};
        UserPlaybackVolume volume{settings, control};
    };
};

TEST_F(UserVolumeTest, ComesBackForTheSameUserAndNotForAnother)
{
    {
        Session first{*this, store};
        first.logIn(QStringLiteral("ana"));
        EXPECT_EQ(first.player.Volume(), 50) << "nothing chosen yet";
        first.control.VolumPlus();
        first.control.VolumPlus();
        EXPECT_EQ(first.player.Volume(), 70);
        first.logIn(QStringLiteral("ion"));
        EXPECT_EQ(first.player.Volume(), 50) << "ana's volume is hers";
        first.control.VolumMinus();
        first.volume.userChanged(QString());
        EXPECT_EQ(first.player.Volume(), 50) << "logged out";
    }
    Session second{*this, store};
    const struct
    {
        const char* user;
        int volume;
    } rows[] = {{"ana", 70}, {"ion", 40}, {"dan", 50}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.user);
        second.logIn(QString::fromLatin1(row.user));
        EXPECT_EQ(second.player.Volume(), row.volume);
        EXPECT_TRUE(second.control.volumeCaption().endsWith(QString::number(row.volume) +
                                                            QStringLiteral(" %")))
            << second.control.volumeCaption().toStdString();
    }
    // A value edited by hand beyond 100 plays at 100.
    second.settings.SetParam_Integer(UserPlaybackVolume::settingName(QStringLiteral("dan")), 250);
    second.logIn(QStringLiteral("dan"));
    EXPECT_EQ(second.player.Volume(), 100);
}

} // namespace
