// Recording and playback through ALSA on the private PulseAudio of tools/test-audio.sh. The
// tests run when its variables are exported (CALVETRA_TEST_AUDIO among them) and are skipped
// otherwise.
#include "recorder/audio/device/alsadevicelist.h"
#include "recorder/audio/device/audioplayer.h"
#include "recorder/audio/device/audiorecorder.h"
#include "tests/recorder/audio/device/waitfor.h"
#include "tests/support/linewaves.h"

#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

class RealAudioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("CALVETRA_TEST_AUDIO"))
            GTEST_SKIP() << "no test audio: run tools/test-audio.sh start DIR and export its "
                            "variables";
        ASSERT_TRUE(dir.isValid());
    }

    static int captureId(const QString& name) { return int(captureDeviceNames().indexOf(name)); }

    // Opens `recorder` on `device` and waits until bytes arrive, so that what is played next
    // is captured (the first read of a new stream can take a few seconds).
    void startRecording(TAudioRecorder& recorder, const QString& device)
    {
        const int id = captureId(device);
        ASSERT_GE(id, 0) << device.toStdString() << " is not among the capture devices";
        recorder.SetPCMFormat(TPCMFormat::Mono8Bit8000Hz);
        recorder.SetBufferLength(250);
        recorder.SetDeviceID(id);
        EXPECT_EQ(recorder.DeviceName(), device);
        recorder.OnLevel = [this](TWaveAudioIO& r, int level) {
            levels.append(level);
            bufferEnds.append(static_cast<TAudioRecorder&>(r).Wave().Position());
        };
        recorder.SetActive(true);
        ASSERT_TRUE(processEventsUntil([&] { return !levels.isEmpty(); }, 10000));
    }

    QString writeToneFile(const QByteArray& samples)
    {
        TWave wave;
        writeLineWave(wave, samples);
        const QString path = dir.filePath(u"tone.wav"_qs);
        wave.SaveToFile(path);
        return path;
    }

    QTemporaryDir dir;
    QList<int> levels;
    QList<qint64> bufferEnds;
};

TEST_F(RealAudioTest, RecordsWhatIsPlayedIntoTheLineByteForByte)
{
    TAudioRecorder recorder;
    startRecording(recorder, u"line1"_qs);
    if (HasFatalFailure())
        return;
    const QByteArray played = distinctSamples(12000);
    QProcess paplay;
    paplay.start(u"paplay"_qs, {u"-d"_qs, u"line1"_qs, writeToneFile(played)});
    ASSERT_TRUE(paplay.waitForStarted());
    ASSERT_TRUE(processEventsUntil([&] { return paplay.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(paplay.exitCode(), 0) << paplay.readAllStandardError().toStdString();
    processEventsUntil([] { return false; }, 500);
    recorder.SetActive(false);
    recorder.WaitForStop();

    const QByteArray recorded = recorder.Wave().samples().toByteArray();
    const qsizetype start = recorded.indexOf(played.left(200));
    ASSERT_GE(start, 0) << "the tone is not in the recording";
    // The sound server may cut the last few tens of milliseconds of a stream that ends.
    const qsizetype exact = played.size() - 400;
    EXPECT_EQ(recorded.mid(start, exact), played.left(exact));

    // One level per 250-ms buffer of 2000 bytes, in order; 50 while the tone sounds; a last 0.
    for (qsizetype i = 0; i + 2 < bufferEnds.size(); ++i)
        EXPECT_EQ(bufferEnds[i + 1] - bufferEnds[i], 2000) << "buffer " << i;
    EXPECT_EQ(*std::max_element(levels.begin(), levels.end()), 50);
    EXPECT_GE(levels.count(50), 5);
    EXPECT_EQ(levels.last(), 0);
}

TEST_F(RealAudioTest, PlaysAWaveIntoALineAtTheSetVolume)
{
    const int playId = int(playbackDeviceNames().indexOf(u"play2"_qs));
    ASSERT_GE(playId, 0);
    TAudioRecorder recorder;
    startRecording(recorder, u"line2"_qs);
    if (HasFatalFailure())
        return;
    levels.clear();

    TWave wave;
    const QByteArray played = QByteArray(8000, char(128)) + QByteArray(12000, char(192));
    writeLineWave(wave, played);
    TAudioPlayer player;
    player.SetOptions(TWaveOutOption::woSetVolume);
    player.SetDeviceID(playId);
    player.SetWave(&wave);
    QList<int> playerLevels;
    bool deactivated = false;
    qint64 furthest = 0;
    player.OnLevel = [&](TWaveAudioIO&, int level) {
        playerLevels.append(level);
    };
    player.OnDeactivate = [&](TWaveAudioIO&) {
        deactivated = true;
    };
    player.SetActive(true);
    player.SetVolume(50);
    EXPECT_EQ(player.Volume(), 50);
    ASSERT_TRUE(processEventsUntil(
        [&] {
            furthest = std::max(furthest, player.Position());
            return deactivated;
        },
        10000));
    EXPECT_GT(furthest, 1000) << "the position follows the playback";
    EXPECT_EQ(player.Position(), 0);
    EXPECT_EQ(playerLevels, QList<int>({0, 50, 50, 0}));
    processEventsUntil([] { return false; }, 500);
    recorder.SetActive(false);
    recorder.WaitForStop();
    // 192 at half volume arrives as 160: level 25.
    EXPECT_EQ(*std::max_element(levels.begin(), levels.end()), 25);
    EXPECT_TRUE(recorder.Wave().samples().contains(QByteArray(1000, char(160))));
}

} // namespace
