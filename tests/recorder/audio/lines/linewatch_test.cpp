// The line watch over real lines on the capture test double: a device that fails mid-run, one
// that is missing at the start, and one that leaves the options' list, are each shown failed
// with one event, retried, and recording again as soon as they deliver.
#include "recorder/archive/handoffqueues.h"
#include "recorder/archive/recordids.h"
#include "recorder/audio/device/alsadevicelist.h"
#include "recorder/audio/device/audiorecorder.h"
#include "recorder/audio/lines/audiolines.h"
#include "recorder/audio/lines/linestatus.h"
#include "recorder/audio/lines/linewatch.h"
#include "recorder/base/eventlog.h"
#include "recorder/base/recorderfolders.h"
#include "recorder/base/runningconfig.h"
#include "shared/translationstore.h"
#include "tests/recorder/audio/device/fakewavedevices.h"
#include "tests/support/manualclock.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <gtest/gtest.h>

namespace {

constexpr int kBytesPerSecond = 8000;

class LineWatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The line's device is opened through the test double; its name and position are
        // those of a device the audio system lists.
        const QStringList names = captureDeviceNames();
        if (names.isEmpty())
            GTEST_SKIP() << "the audio system lists no capture device";
        present = names;
        folders.createMissing();
        config.minimRecordingLength = 10;
        config.startRecordingLevel = 5;
        config.stopRecordingTime = 5;
        config.lines[0].active = true;
        config.lines[0].deviceName = names.first();
        lines.line(1).AudioRecorder().SetBackendFactory(fakeCaptureFactory(device));
    }

    QStringList listed() const { return plugged ? present : QStringList(); }
    void startLines()
    {
        lines.StartLinii();
        watch.start();
    }
    // Feeds `seconds` of `value` and waits until the line has taken them.
    void feed(int seconds, char value)
    {
        device->feed(QByteArray(seconds * kBytesPerSecond, value));
        ASSERT_TRUE(QTest::qWaitFor([&] { return device->drained(); }, 5000));
        QTest::qWait(50); // the last level events
    }
    void waitForOpens(int opens)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return device->starts.load() >= opens; }, 5000));
    }
    void waitClosed()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !lines.line(1).AudioRecorder().Active(); }, 5000));
    }
    int handedOff() const
    {
        return int(QDir(folders.MessagesFolder).entryList({QStringLiteral("M1_*.msg")}).size());
    }

    QTemporaryDir dir;
    RecorderFolders folders = RecorderFolders::compute(dir.path() + u'/');
    ManualClock clock{QDateTime(QDate(2024, 3, 14), QTime(10, 0, 0))};
    RunningConfig config;
    RecordIdGenerator ids{clock};
    HandOffQueues queues;
    EventLog events{clock};
    TranslationStore translations;
    QStringList present;
    bool plugged = true;
    std::shared_ptr<FakeCaptureDevice> device = std::make_shared<FakeCaptureDevice>();
    AudioLines lines{clock, config, ids, folders, queues, [this] {
                         return listed();
                     }};
    LineWatch watch{lines, config, events, translations, [this] {
                        return listed();
                    }};
};

TEST_F(LineWatchTest, ADeviceFailingMidConversationIsRetriedAndItsConversationKept)
{
    startLines();
    ASSERT_NO_FATAL_FAILURE(waitForOpens(1));
    EXPECT_EQ(watch.status(1), LineStatus::Listening);
    EXPECT_EQ(watch.status(2), LineStatus::Off) << "a line that is off has no indicator";
    ASSERT_NO_FATAL_FAILURE(feed(12, char(200)));
    EXPECT_EQ(watch.status(1), LineStatus::Recording);

    device->failWith(-EIO);
    ASSERT_NO_FATAL_FAILURE(waitClosed());
    EXPECT_EQ(watch.status(1), LineStatus::Failed);
    ASSERT_EQ(events.lines().size(), 1) << qPrintable(events.text());
    EXPECT_TRUE(events.lines()[0].contains(config.lines[0].deviceName));
    EXPECT_TRUE(events.lines()[0].contains(QStringLiteral(" 001 ")));

    // Still failing: the retry judges the run the device left (the conversation becomes its
    // recording) and finds the device failing again, without a second event.
    watch.TMRetryTimer();
    ASSERT_NO_FATAL_FAILURE(waitForOpens(2));
    ASSERT_NO_FATAL_FAILURE(waitClosed());
    EXPECT_EQ(handedOff(), 1);
    EXPECT_EQ(events.lines().size(), 1) << qPrintable(events.text());
    EXPECT_EQ(watch.status(1), LineStatus::Failed);

    // Back: listening, then recording, with one event that says so.
    device->failWith(0);
    watch.TMRetryTimer();
    ASSERT_NO_FATAL_FAILURE(waitForOpens(3));
    ASSERT_NO_FATAL_FAILURE(feed(1, char(128)));
    EXPECT_EQ(watch.status(1), LineStatus::Listening);
    ASSERT_NO_FATAL_FAILURE(feed(1, char(200)));
    EXPECT_EQ(watch.status(1), LineStatus::Recording);
    EXPECT_EQ(events.lines().size(), 2) << qPrintable(events.text());
    EXPECT_EQ(handedOff(), 1) << "nothing handed off twice";
    lines.flushAll();
}

TEST_F(LineWatchTest, ADeviceMissingAtTheStartIsWaitedForAndRecordsWhenItComes)
{
    plugged = false;
    startLines();
    EXPECT_EQ(watch.status(1), LineStatus::Failed) << "on, and capturing nothing";
    watch.TMRetryTimer();
    watch.TMRetryTimer();
    EXPECT_EQ(device->opens.load(), 0);
    EXPECT_EQ(events.lines().size(), 1) << "one event, not one per retry:\n"
                                        << qPrintable(events.text());

    plugged = true;
    watch.TMRetryTimer();
    ASSERT_NO_FATAL_FAILURE(waitForOpens(1));
    ASSERT_NO_FATAL_FAILURE(feed(1, char(200)));
    EXPECT_EQ(watch.status(1), LineStatus::Recording);
    EXPECT_EQ(events.lines().size(), 2) << qPrintable(events.text());
    lines.flushAll();
}

TEST_F(LineWatchTest, ADeviceGoneFromTheListAtSetWaitsForItsReturn)
{
    startLines();
    ASSERT_NO_FATAL_FAILURE(waitForOpens(1));
    ASSERT_NO_FATAL_FAILURE(feed(1, char(128)));

    plugged = false;
    lines.applyLineOptions();
    watch.TMRetryTimer();
    ASSERT_NO_FATAL_FAILURE(waitClosed());
    EXPECT_EQ(watch.status(1), LineStatus::Failed);
    EXPECT_EQ(events.lines().size(), 1) << qPrintable(events.text());

    plugged = true;
    watch.TMRetryTimer();
    ASSERT_NO_FATAL_FAILURE(waitForOpens(2));
    ASSERT_NO_FATAL_FAILURE(feed(1, char(128)));
    EXPECT_EQ(watch.status(1), LineStatus::Listening);
    lines.flushAll();
}

TEST(LineStatusTest, TheStatusOfALineAndItsLook)
{
    struct Case
    {
        const char* name;
        LineStatusInput input;
        LineStatus expected;
    };
    for (const Case& c : {
             Case{"off", {false, true, false, true}, LineStatus::Off},
             Case{"listening", {true, false, true, false}, LineStatus::Listening},
             Case{"recording", {true, false, true, true}, LineStatus::Recording},
             Case{
                 "open again, nothing delivered yet", {true, true, true, true}, LineStatus::Failed},
             Case{"on and not capturing", {true, false, false, false}, LineStatus::Failed},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lineStatus(c.input), c.expected);
    }
    const LineIndicatorLook failed = lineIndicatorLook(LineStatus::Failed);
    EXPECT_EQ(failed.background, QStringLiteral("#c00000")) << "failed is red";
    EXPECT_NE(lineIndicatorLook(LineStatus::Recording).mark,
              lineIndicatorLook(LineStatus::Listening).mark)
        << "the states differ without their colours";
    EXPECT_NE(failed.mark, lineIndicatorLook(LineStatus::Listening).mark);
}

} // namespace
