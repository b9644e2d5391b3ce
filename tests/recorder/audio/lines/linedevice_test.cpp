// The line's state machine driven through an opened recorder on the test double of the capture
// device: buffers arrive as level events, the run step runs from its own timer, the recorder
// closes and opens again. The line's clock is a manual one; the device's close is slow.
#include "recorder/archive/recordids.h"
#include "recorder/audio/device/audiorecorder.h"
#include "recorder/audio/lines/linefiles.h"
#include "recorder/audio/lines/linerecorder.h"
#include "recorder/audio/linetemplate.h"
#include "recorder/audio/wavecollection.h"
#include "recorder/base/runningconfig.h"
#include "tests/recorder/audio/device/fakewavedevices.h"
#include "tests/recorder/audio/device/waitfor.h"
#include "tests/support/manualclock.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr int kBytesPerSecond = 8000;

class DeviceLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(drop);
        silentTemplate.Wave().setImage(lineTemplateImage());
        config.lines[0].active = true;
        config.lines[0].type = 0;
        config.startRecordingLevel = 5;
        config.minimRecordingLength = 10;
        config.stopRecordingTime = 5;
        // The sound server takes longer to close than the run step's 100 ms delay.
        device->closeDelayMs = 300;
        lineRecorder = std::make_unique<LineRecorder>(1, context);
        LineRecorder& line = *lineRecorder;
        QObject::connect(&line, &LineRecorder::recordingHandedOff, &line,
                         [this](const QString& f) { queued << f; });
        line.AudioRecorder().SetBackendFactory(fakeCaptureFactory(device));
        QObject::connect(&line, &LineRecorder::levelChanged, [this](int) { ++levelEvents; });
        QObject::connect(&line, &LineRecorder::recordingClosed,
                         [this](const QString&) { closedSinceCheck = true; });
        // The first refresh after a hand-off is the restart's: at that moment no run step may
        // be armed on the recorder that has just opened again. A stray one is stopped here and
        // noted, because it would wait for that recorder's next stop and freeze the test.
        QObject::connect(&line, &LineRecorder::stateChanged, [this] {
            if (!closedSinceCheck)
                return;
            closedSinceCheck = false;
            if (lineRecorder->TMCanal().isActive()) {
                ++strayRunSteps;
                lineRecorder->TMCanal().stop();
            }
        });
        line.start({}, {}, false, false, -1);
        ASSERT_TRUE(line.AudioRecorder().Active());
        ASSERT_TRUE(processEventsUntil([&] { return device->starts.load() == 1; }));
    }

    // `seconds` buffers of one second each, every one taken through the line's level step.
    void feed(char sample, int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            clock.advanceMs(1000);
            const int before = levelEvents;
            device->feed(QByteArray(kBytesPerSecond, sample));
            ASSERT_TRUE(processEventsUntil([&] { return levelEvents > before; }));
        }
    }

    // The silence stop has closed the recorder, the run step has run and opened it again.
    bool restarted(int opens)
    {
        LineRecorder& line = *lineRecorder;
        return processEventsUntil([&] {
            return device->starts.load() == opens && line.AudioRecorder().Active() &&
                   !line.TMCanal().isActive() && !line.state().HadSound;
        });
    }

    QStringList messages() const
    {
        return QDir(drop).entryList({QStringLiteral("M1_*")}, QDir::Files, QDir::Name);
    }

    QTemporaryDir dir;
    QString work = dir.path() + QStringLiteral("/Temp/");
    QString drop = dir.path() + QStringLiteral("/Messages/");
    ManualClock clock{QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0))};
    RunningConfig config;
    RecordIdGenerator ids{clock};
    TWaveStorage silentTemplate;
    TWaveCollection prompts;
    QStringList queued;
    LineContext context{clock, config, ids, work, drop, silentTemplate, prompts};
    std::shared_ptr<FakeCaptureDevice> device = std::make_shared<FakeCaptureDevice>();
    std::unique_ptr<LineRecorder> lineRecorder;
    int levelEvents = 0;
    bool closedSinceCheck = false;
    int strayRunSteps = 0;
};

TEST_F(DeviceLineTest, ASlowCloseLeavesNoRunStepArmedOnTheReopenedRecorder)
{
    // A conversation: 12 s of speech, then silence until the hang time stops the run.
    ASSERT_NO_FATAL_FAILURE(feed(char(200), 12));
    ASSERT_NO_FATAL_FAILURE(feed(char(128), 5));
    ASSERT_TRUE(restarted(2));
    EXPECT_EQ(strayRunSteps, 0) << "the close's level events armed the run step again";
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(queued, messages());

    // The reopened line goes on listening and keeps the next conversation as well.
    ASSERT_NO_FATAL_FAILURE(feed(char(200), 11));
    ASSERT_NO_FATAL_FAILURE(feed(char(128), 5));
    ASSERT_TRUE(restarted(3));
    EXPECT_EQ(strayRunSteps, 0);
    EXPECT_EQ(messages().size(), 2);
    EXPECT_EQ(device->closes.load(), 2);

    // A silent run, dropped, also restarts cleanly.
    ASSERT_NO_FATAL_FAILURE(feed(char(128), 5));
    ASSERT_TRUE(restarted(4));
    EXPECT_EQ(strayRunSteps, 0);
    EXPECT_EQ(messages().size(), 2);
}

} // namespace
