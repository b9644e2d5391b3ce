#include "recorder/audio/device/audiorecorder.h"
#include "recorder/audio/device/capturethread.h"
#include "recorder/audio/device/waveaudioerror.h"
#include "tests/recorder/audio/device/deviceevents.h"
#include "tests/recorder/audio/device/fakewavedevices.h"
#include "tests/recorder/audio/device/waitfor.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <vector>

namespace {

QByteArray samples(qsizetype count, char value)
{
    return QByteArray(count, value);
}

// A line-format recorder on the test double, with its events logged.
class RecorderTest : public ::testing::Test
{
protected:
    RecorderTest() : log(recorder)
    {
        recorder.SetPCMFormat(TPCMFormat::Mono8Bit8000Hz);
        recorder.SetBackendFactory(fakeCaptureFactory(device));
    }

    void openAndWaitForCapture()
    {
        const int startsBefore = device->starts;
        recorder.SetActive(true);
        recorder.WaitForStart();
        ASSERT_TRUE(processEventsUntil([&] { return device->starts > startsBefore; }));
    }
    void waitForLevels(qsizetype count)
    {
        ASSERT_TRUE(processEventsUntil([&] { return log.levels.size() >= count; }))
            << log.entries.join(u", ").toStdString();
    }
    QByteArray recorded() const { return recorder.Wave().samples().toByteArray(); }

    std::shared_ptr<FakeCaptureDevice> device = std::make_shared<FakeCaptureDevice>();
    TAudioRecorder recorder;
    DeviceEvents log;
};

TEST_F(RecorderTest, DeliversWholeBuffersThenThePartialOneAndALastZeroLevel)
{
    openAndWaitForCapture();
    const QByteArray run =
        samples(8000, char(192)) + samples(8000, char(128)) + samples(3000, char(255));
    device->feed(run.left(8000));
    waitForLevels(1);
    EXPECT_EQ(recorder.Wave().Position(), 8000) << "one buffer is 1000 ms of the line format";
    device->feed(run.mid(8000));
    waitForLevels(2);

    recorder.SetActive(false);
    EXPECT_TRUE(recorder.Active()) << "active until the close has been handled";
    recorder.WaitForStop();

    EXPECT_FALSE(recorder.Active());
    EXPECT_EQ(log.entries, QStringList({u"activate"_qs, u"level 50"_qs, u"level 0"_qs,
                                        u"level 100"_qs, u"level 0"_qs, u"deactivate"_qs}));
    EXPECT_FALSE(log.offThread);
    ASSERT_TRUE(recorder.Wave().Valid());
    EXPECT_EQ(recorded(), run) << "the whole run, the partly filled last buffer included";
    EXPECT_EQ(device->closes, 1);
}

TEST_F(RecorderTest, ACutEndsTheRunAtASamplePositionWhileTheDeviceGoesOnCapturing)
{
    std::vector<QByteArray> runs;
    recorder.OnRunCut = [&](TAudioRecorder&, const QByteArray& image) {
        TWave run;
        run.setImage(image);
        EXPECT_TRUE(run.Valid());
        runs.push_back(run.samples().toByteArray());
    };
    // A cut asked for by the level of the second buffer comes after that buffer.
    const auto onLevel = recorder.OnLevel;
    recorder.OnLevel = [&](TWaveAudioIO& d, int level) {
        onLevel(d, level);
        if (log.levels.size() == 2)
            recorder.CutRun();
    };
    EXPECT_FALSE(recorder.CutRun()) << "a closed recorder has no stream to cut";
    openAndWaitForCapture();
    QByteArray fed;
    for (int i = 0; i < 3; ++i) {
        const QByteArray buffer = samples(8000, char(130 + i));
        fed += buffer;
        device->feed(buffer);
        waitForLevels(i + 1);
    }
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], fed.left(16000)) << "the run ends with the buffer whose level cut it";
    EXPECT_EQ(recorded().size(), 0) << "the wave of the next run is still being written";
    EXPECT_EQ(recorder.Wave().writtenSamples().toByteArray(), fed.mid(16000));

    // Outside a level event the cut is at once, after what has been delivered.
    EXPECT_TRUE(recorder.CutRun());
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1], fed.mid(16000));
    device->feed(samples(3000, char(200)));
    ASSERT_TRUE(processEventsUntil([&] { return device->drained(); }));
    recorder.SetActive(false);
    recorder.WaitForStop();
    EXPECT_EQ(recorded(), samples(3000, char(200)));
    EXPECT_EQ(device->opens.load(), 1);
    EXPECT_EQ(device->stops.load(), 1) << "only the close stopped capturing";
}

TEST_F(RecorderTest, BufferLengthBelowTenIsTenAndSetsTheBufferSize)
{
    recorder.SetBufferLength(5);
    EXPECT_EQ(recorder.BufferLength(), 10);
    recorder.SetBufferLength(250);
    openAndWaitForCapture();
    device->feed(samples(5000, char(128)));
    waitForLevels(2);
    recorder.SetActive(false);
    recorder.WaitForStop();
    // 2000 + 2000 + the partial 1000, then the close.
    EXPECT_EQ(log.levels.size(), 4);
    EXPECT_EQ(recorder.Wave().DataSize(), 5000);
}

TEST_F(RecorderTest, OpeningDiscardsThePreviousRun)
{
    openAndWaitForCapture();
    device->feed(samples(8000, char(200)));
    waitForLevels(1);
    recorder.SetActive(false);
    recorder.WaitForStop();
    ASSERT_EQ(recorder.Wave().DataSize(), 8000);

    openAndWaitForCapture();
    device->feed(samples(100, char(130)));
    recorder.SetActive(false);
    recorder.WaitForStop();
    EXPECT_EQ(recorded(), samples(100, char(130)));
}

TEST_F(RecorderTest, RefusesChangesWhileOpen)
{
    openAndWaitForCapture();
    const auto textOf = [](const std::function<void()>& action) {
        try {
            action();
        } catch (const EWaveAudioInvalidOperation& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    };
    EXPECT_EQ(textOf([&] { recorder.SetDeviceID(0); }),
              u"DeviceID cannot be changed while device is open"_qs);
    EXPECT_EQ(textOf([&] { recorder.SetPCMFormat(TPCMFormat::Mono16bit8000Hz); }),
              u"Audio format cannot be changed while device is open"_qs);
    EXPECT_EQ(recorder.DeviceID(), -1);
    recorder.SetActive(true); // the current value: nothing happens
    EXPECT_EQ(device->opens, 1);
}

TEST_F(RecorderTest, AnUnknownDeviceIdRunsTheErrorPathAndKeepsTheValue)
{
    recorder.SetDeviceID(100000);
    EXPECT_EQ(recorder.DeviceID(), -1);
    EXPECT_EQ(recorder.LastError(), -ENODEV);
    EXPECT_EQ(log.entries, QStringList({QStringLiteral("error %1").arg(-ENODEV)}));

    recorder.OnError = nullptr;
    try {
        recorder.SetDeviceID(100000);
        FAIL() << "no OnError: the error is raised";
    } catch (const EWaveAudioSysError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(snd_strerror(-ENODEV)));
    }
}

TEST_F(RecorderTest, AFailedOpenLeavesAValidEmptyWaveAndRaisesWithoutOnError)
{
    device->openResult = -EBUSY;
    recorder.OnError = nullptr;
    try {
        recorder.SetActive(true);
        FAIL() << "the open failed";
    } catch (const EWaveAudioSysError& e) {
        EXPECT_EQ(e.code(), -EBUSY);
        EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(snd_strerror(-EBUSY)));
    }
    EXPECT_FALSE(recorder.Active());
    EXPECT_EQ(recorder.LastErrorText(), QString::fromUtf8(snd_strerror(-EBUSY)));
    EXPECT_TRUE(recorder.Wave().Valid());
    EXPECT_EQ(recorder.Wave().DataSize(), 0);
    recorder.WaitForStop(); // returns at once
}

struct DeviceLossCase
{
    const char* name;
    bool streamGoesOn; // the device's stream still delivers: only the presence check sees it
};

TEST(RecorderDeviceLoss, ADeviceLostMidRunReportsOnceAndClosesByItself)
{
    const DeviceLossCase cases[] = {
        {"a read fails", false},
        {"a sound server moved the stream of a source that went away", true},
    };
    for (const DeviceLossCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = std::make_shared<FakeCaptureDevice>();
        TAudioRecorder recorder;
        DeviceEvents log(recorder);
        recorder.SetPCMFormat(TPCMFormat::Mono8Bit8000Hz);
        recorder.SetBackendFactory(fakeCaptureFactory(device));
        // The first read takes these; a lost device is found after it.
        device->feed(samples(500, char(160)));
        if (c.streamGoesOn)
            device->presentResult = -ENODEV;
        recorder.SetActive(true);
        ASSERT_TRUE(processEventsUntil([&] { return device->drained(); }));
        if (!c.streamGoesOn)
            device->failWith(-ENODEV);
        recorder.WaitForStop();

        EXPECT_FALSE(recorder.Active());
        EXPECT_EQ(log.entries, QStringList({u"activate"_qs, u"level 25"_qs,
                                            QStringLiteral("error %1").arg(-ENODEV), u"level 0"_qs,
                                            u"deactivate"_qs}));
        EXPECT_EQ(recorder.Wave().samples().toByteArray(), samples(500, char(160)));
        EXPECT_EQ(device->closes, 1);
    }
}

TEST_F(RecorderTest, WaitForStopLetsGoOfADeviceThatDoesNotClose)
{
    openAndWaitForCapture();
    device->feed(samples(800, char(128)));
    device->blockClose();
    recorder.SetActive(false);
    recorder.WaitForStop();

    EXPECT_FALSE(recorder.Active());
    EXPECT_EQ(recorder.LastError(), -ETIMEDOUT);
    EXPECT_TRUE(log.entries.contains(QStringLiteral("error %1").arg(-ETIMEDOUT)));
    EXPECT_EQ(log.entries.last(), u"deactivate"_qs);
    EXPECT_TRUE(recorder.Wave().Valid());
    device->releaseClose();
    ASSERT_TRUE(processEventsUntil([&] { return device->closes == 1; }));
}

TEST_F(RecorderTest, PauseStopsCapturingAndHandsOverThePartialBuffer)
{
    openAndWaitForCapture();
    device->feed(samples(1000, char(255)));
    ASSERT_TRUE(processEventsUntil([&] { return device->drained(); }));
    recorder.SetPaused(true);
    waitForLevels(1);
    EXPECT_TRUE(processEventsUntil([&] { return device->stops == 1; }));
    recorder.SetPaused(true); // already paused: nothing
    recorder.SetPaused(false);
    EXPECT_TRUE(processEventsUntil([&] { return device->starts == 2; }));
    recorder.SetActive(false);
    recorder.WaitForStop();
    EXPECT_EQ(log.entries, QStringList({u"activate"_qs, u"pause"_qs, u"level 100"_qs, u"resume"_qs,
                                        u"level 0"_qs, u"deactivate"_qs}));
}

TEST_F(RecorderTest, PausedBeforeOpenDoesNotCaptureAndAFailedStartPauses)
{
    recorder.SetPaused(true);
    recorder.SetActive(true);
    recorder.WaitForStart();
    EXPECT_TRUE(recorder.Active());
    EXPECT_EQ(device->starts, 0);

    device->startResult = -EIO;
    recorder.SetPaused(false);
    ASSERT_TRUE(processEventsUntil([&] { return recorder.LastError() == -EIO; }));
    EXPECT_TRUE(recorder.Paused());
    EXPECT_TRUE(recorder.Active());
    recorder.SetActive(false);
    recorder.WaitForStop();
    EXPECT_FALSE(recorder.Active());
}

// A sound server that is gone or hung reports nothing: a device that delivers no bytes for the
// stall time while capturing has failed, and closes by itself with what it captured.
TEST_F(RecorderTest, ADeviceThatDeliversNothingForTheStallTimeFailsAndCloses)
{
    struct Case
    {
        const char* name;
        QByteArray before; // what the device delivers before it falls silent
    };
    for (const Case& c : {Case{"silent from the start", {}},
                          Case{"silent after a buffer", samples(8000, char(200))}}) {
        SCOPED_TRACE(c.name);
        log.entries.clear();
        recorder.SetStallTimeoutMs(200);
        ASSERT_NO_FATAL_FAILURE(openAndWaitForCapture());
        if (!c.before.isEmpty())
            device->feed(c.before);
        ASSERT_TRUE(processEventsUntil([&] { return !recorder.Active(); }))
            << log.entries.join(u", ").toStdString();
        EXPECT_EQ(recorder.LastError(), CaptureThread::kStallCode);
        EXPECT_TRUE(log.entries.contains(QStringLiteral("error %1").arg(CaptureThread::kStallCode)))
            << log.entries.join(u", ").toStdString();
        EXPECT_EQ(log.entries.last(), u"deactivate"_qs);
        EXPECT_EQ(recorded(), c.before);
    }
}

// A stream that a sound server has just set up delivers its first audio after a second or more:
// the first bytes of a capture start may take twice the stall time.
TEST_F(RecorderTest, TheFirstBytesOfAStartMayComeLate)
{
    recorder.SetStallTimeoutMs(1000);
    ASSERT_NO_FATAL_FAILURE(openAndWaitForCapture());
    EXPECT_FALSE(processEventsUntil([&] { return !recorder.Active(); }, 1400));
    device->feed(samples(8000, char(200)));
    waitForLevels(1);
    EXPECT_TRUE(recorder.Active());
    EXPECT_EQ(recorder.LastError(), 0);
    recorder.SetActive(false);
    recorder.WaitForStop();
}

TEST(AudioRecorderLifetime, DestroyingAnOpenRecorderClosesItWithoutEvents)
{
    auto device = std::make_shared<FakeCaptureDevice>();
    bool eventAfterDestruction = false;
    {
        TAudioRecorder recorder;
        recorder.SetBackendFactory(fakeCaptureFactory(device));
        recorder.SetActive(true);
        recorder.WaitForStart();
        device->feed(QByteArray(100, char(128)));
        recorder.OnLevel = [&](TWaveAudioIO&, int) {
            eventAfterDestruction = true;
        };
        recorder.OnDeactivate = [&](TWaveAudioIO&) {
            eventAfterDestruction = true;
        };
    }
    EXPECT_FALSE(eventAfterDestruction);
    EXPECT_EQ(device->closes, 1);
}

} // namespace
