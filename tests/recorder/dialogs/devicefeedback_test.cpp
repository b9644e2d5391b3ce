// What the options show of the capture devices, on the private sound server of
// tools/test-audio.sh (skipped without it): the devices that can capture, followed while a
// sink is unloaded and loaded again, and the live level of a chosen device, which never opens
// a device that a line captures from.
#include "recorder/audio/device/alsadevicelist.h"
#include "recorder/audio/device/capturedevicewatch.h"
#include "recorder/audio/wave.h"
#include "recorder/dialogs/devicelevelmeter.h"
#include "tests/support/capturestreams.h"
#include "tests/support/linewaves.h"
#include "tests/support/unloadedsink.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class DeviceFeedbackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("CALVETRA_TEST_AUDIO"))
            GTEST_SKIP() << "no test audio lines (tools/test-audio.sh start DIR)";
    }
    void TearDown() override
    {
        player.kill();
        player.waitForFinished(3000);
    }

    // Plays `seconds` of samples of level 50 into the sink of `line`, in the background.
    void play(const QString& line, int seconds)
    {
        TWave wave;
        writeLineWave(wave, distinctSamples(qsizetype(seconds) * 8000));
        const QString file = dir.path() + QStringLiteral("/sound.wav");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(wave.image());
        f.close();
        player.start(QStringLiteral("paplay"), {QStringLiteral("-d"), line, file});
        ASSERT_TRUE(player.waitForStarted(5000));
    }
    static bool listed(const CaptureDeviceWatch& watch, const QString& name)
    {
        for (const CaptureDevice& device : watch.devices())
            if (device.name == name)
                return true;
        return false;
    }

    QTemporaryDir dir;
    QProcess player;
};

TEST_F(DeviceFeedbackTest, TheListHoldsOnlyCapturingDevicesAndFollowsASinkThatGoesAndComesBack)
{
    CaptureDeviceWatch watch;
    QSignalSpy changes(&watch, &CaptureDeviceWatch::devicesChanged);
    watch.start(200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.hasListed(); }, 10000));
    EXPECT_EQ(changes.count(), 1);
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(watch.devices().contains(
            CaptureDevice{QStringLiteral("line%1").arg(n), QStringLiteral("Line %1").arg(n)}));
    }
    for (const CaptureDevice& device : watch.devices()) {
        SCOPED_TRACE(qPrintable(device.name));
        EXPECT_FALSE(device.name.startsWith(QStringLiteral("play"))) << "playback only";
        EXPECT_NE(device.name, QStringLiteral("null")) << "makes up its samples";
    }

    UnloadedSink sink;
    ASSERT_TRUE(sink.unload(QStringLiteral("line8")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !listed(watch, QStringLiteral("line8")); }, 10000))
        << "a source that went away is still listed";
    EXPECT_TRUE(listed(watch, QStringLiteral("line7")));
    ASSERT_TRUE(sink.load());
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed(watch, QStringLiteral("line8")); }, 10000))
        << "a source that came back is not listed";

    // Nothing changed: no signal, however often it lists.
    const int seen = int(changes.count());
    QTest::qWait(600);
    EXPECT_EQ(changes.count(), seen);
    watch.stop();
    EXPECT_FALSE(watch.isRunning());
}

TEST_F(DeviceFeedbackTest, TheMeterCapturesAFreeDeviceAndShowsWhatIsPlayedIntoIt)
{
    DeviceLevelMeter meter([](const QString&) { return 0; });
    const int streamsBefore = captureStreamsOf(QCoreApplication::applicationPid());
    meter.watch(QStringLiteral("line6"));
    EXPECT_EQ(meter.sourceLine(), 0);
    EXPECT_TRUE(meter.capturing());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return captureStreamsOf(QCoreApplication::applicationPid()) == streamsBefore + 1; },
        5000));
    ASSERT_NO_FATAL_FAILURE(play(QStringLiteral("line6"), 6));
    EXPECT_TRUE(QTest::qWaitFor([&] { return meter.level() >= 40; }, 8000))
        << "level " << meter.level();

    // Another device: the first one is let go.
    meter.watch(QString());
    EXPECT_FALSE(meter.capturing());
    EXPECT_EQ(meter.level(), 0);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return captureStreamsOf(QCoreApplication::applicationPid()) == streamsBefore; },
        5000));
}

TEST_F(DeviceFeedbackTest, ADeviceALineCapturesFromShowsThatLinesLevelAndIsNotOpenedAgain)
{
    DeviceLevelMeter meter([](const QString& name) { return name == u"line5" ? 3 : 0; });
    const int streamsBefore = captureStreamsOf(QCoreApplication::applicationPid());
    QSignalSpy levels(&meter, &DeviceLevelMeter::levelChanged);
    meter.watch(QStringLiteral("line5"));
    EXPECT_EQ(meter.sourceLine(), 3);
    EXPECT_FALSE(meter.capturing());
    meter.lineLevel(2, 80);
    EXPECT_EQ(meter.level(), 0) << "another line's level";
    meter.lineLevel(3, 57);
    EXPECT_EQ(meter.level(), 57);
    EXPECT_EQ(levels.count(), 1);
    QTest::qWait(300);
    EXPECT_EQ(captureStreamsOf(QCoreApplication::applicationPid()), streamsBefore)
        << "the meter opened the line's device a second time";

    // A name that no device has: no capture, no level, and no failure.
    meter.watch(QStringLiteral("no such device"));
    EXPECT_FALSE(meter.capturing());
    EXPECT_EQ(meter.level(), 0);
}

} // namespace
