// The audio watchdog over the eight lines: segments kept by the strict minimum, the lines
// flushed before the restart is asked for, and a recorder that stays up while its launcher is
// missing. The launcher is a stand-in script; the failing device is the capture test double.
#include "recorder/archive/handoffqueues.h"
#include "recorder/archive/recordids.h"
#include "recorder/audio/device/audiorecorder.h"
#include "recorder/audio/lines/audiolines.h"
#include "recorder/audio/lines/audiowatchdog.h"
#include "recorder/audio/lines/linefiles.h"
#include "recorder/base/eventlog.h"
#include "recorder/base/launcherstart.h"
#include "recorder/base/recorderfolders.h"
#include "recorder/base/restartevents.h"
#include "recorder/base/runningconfig.h"
#include "shared/translationstore.h"
#include "tests/recorder/audio/device/fakewavedevices.h"
#include "tests/support/deliveredtexts.h"
#include "tests/support/launcherstandin.h"
#include "tests/support/linewaves.h"
#include "tests/support/manualclock.h"

#include <QDir>
#include <QFile>
#include <QProperty>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>

namespace {

constexpr int kBytesPerSecond = 8000;

class AudioWatchdogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folders.createMissing();
        ASSERT_TRUE(LauncherStandIn::install(folders.ProgramFolder));
        config.minimRecordingLength = 10;
        config.startRecordingLevel = 5;
        config.stopRecordingTime = 5;
        config.lines[0].type = 1; // continuous, 5 minutes
        config.lines[1].type = 0; // level-activated
    }

    QString workFile(int n) const { return folders.TempFolder + LineFiles::workFileName(n); }
    // The samples of line n's work file; empty when there is none.
    QByteArray workFileSamples(int n) const
    {
        if (!QFile::exists(workFile(n)))
            return {};
        TWave wave;
        wave.LoadFromFile(workFile(n));
        return wave.samples().toByteArray();
    }
    QStringList messages(int n) const
    {
        return QDir(folders.MessagesFolder)
            .entryList({QStringLiteral("M%1_*.msg").arg(n)}, QDir::Files);
    }

    QTemporaryDir dir;
    RecorderFolders folders = RecorderFolders::compute(dir.path() + u'/');
    ManualClock clock{QDateTime(QDate(2024, 3, 14), QTime(10, 0, 0))};
    RunningConfig config;
    RecordIdGenerator ids{clock};
    HandOffQueues queues;
    EventLog events{clock};
    // No table: the events are the built-in texts.
    TranslationStore translations;
    AudioLines lines{clock, config, ids, folders, queues, [] {
                         return QStringList();
                     }};
    AudioWatchdog watchdog{lines, config, events, translations, folders};
};

TEST_F(AudioWatchdogTest, AnErrorOfLineFourSavesOnlyTheSegmentsLongerThanTheMinimum)
{
    // Lines without a device: the flush has nothing to judge, so only the segments rule writes.
    // Line 2 holds the level-activated template.
    const struct
    {
        const char* name;
        qsizetype bytes;
        bool saved;
    } cases[] = {
        {"a 12-minute segment", qsizetype(12) * 60 * kBytesPerSecond, true},
        {"exactly the minimum of 10 000 ms", 10 * kBytesPerSecond, false},
        {"1 ms more than the minimum", 10 * kBytesPerSecond + 8, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AudioLines caseLines(clock, config, ids, folders, queues, [] { return QStringList(); });
        AudioWatchdog caseWatchdog(caseLines, config, events, translations, folders);
        for (int n = 1; n <= 8; ++n)
            caseLines.line(n).start({}, {}, false, false, -2);
        // The work file holds the segment's last saved version, 2 s.
        const QByteArray older = distinctSamples(2 * kBytesPerSecond);
        writeLineWave(caseLines.line(1).WaveStorage().Wave(), older);
        caseLines.line(1).saveOpenSegment();
        const QByteArray segment = distinctSamples(c.bytes);
        writeLineWave(caseLines.line(1).WaveStorage().Wave(), segment);
        QFile::remove(workFile(2));

        QSignalSpy restart(&caseWatchdog, &AudioWatchdog::restartRequested);
        Q_EMIT caseLines.line(4).deviceError();
        EXPECT_TRUE(caseWatchdog.AudioFaultFlag());
        EXPECT_TRUE(caseWatchdog.TMCheckAudio().isActive());
        EXPECT_EQ(caseWatchdog.TMCheckAudio().interval(), 15000);
        caseWatchdog.TMCheckAudioTimer();

        EXPECT_EQ(workFileSamples(1) == segment, c.saved);
        EXPECT_EQ(workFileSamples(1) == older, !c.saved);
        EXPECT_FALSE(QFile::exists(workFile(2))) << "the template of line 2 is not written";
        ASSERT_EQ(restart.size(), 1);
        EXPECT_EQ(restart.at(0).at(0).toStringList(), QStringList{QStringLiteral("RESTART")});
        EXPECT_FALSE(caseWatchdog.TMCheckAudio().isActive());
    }
    // Each restart left its event, also kept for the next recorder.
    EXPECT_EQ(events.lines().size(), 3) << qPrintable(events.text());
    EXPECT_TRUE(events.lines().constLast().contains(QStringLiteral("4")))
        << qPrintable(events.text());
    EventLog next(clock);
    RestartEvents::takeUp(next, folders.TempFolder);
    EXPECT_EQ(next.lines(), events.lines());
    EXPECT_FALSE(QFile::exists(folders.TempFolder + RestartEvents::kFileName));
}

TEST_F(AudioWatchdogTest, LaterErrorsDoNotPutOffTheFirstTick)
{
    Q_EMIT lines.line(3).deviceError();
    ASSERT_TRUE(watchdog.TMCheckAudio().isActive());
    // A stop and a start (a timer armed again) each notify the timer's "active" property.
    int rearmed = 0;
    const QPropertyNotifier notifier =
        watchdog.TMCheckAudio().bindableActive().addNotifier([&rearmed] { ++rearmed; });
    Q_EMIT lines.line(5).deviceError();
    Q_EMIT lines.line(3).deviceError();
    EXPECT_EQ(rearmed, 0) << "the 15 s run from the first error";
    EXPECT_TRUE(watchdog.TMCheckAudio().isActive());
    EXPECT_EQ(watchdog.failedLines(), (QList<int>{3, 5}));
}

TEST_F(AudioWatchdogTest, ARightToLeftEventKeepsTheLinesAndTheLauncher)
{
    Database db(QStringLiteral("texts"), TestProgramFolder::key());
    db.open(folders.TempFolder + QStringLiteral("texts.dbe"), Database::OpenMode::CreateIfMissing);
    openDeliveredTexts(db, translations, 1, true);
    Q_EMIT lines.line(2).deviceError();
    Q_EMIT lines.line(7).deviceError();
    watchdog.TMCheckAudioTimer();
    ASSERT_EQ(events.lines().size(), 1);
    const QString expected = DreaptaStanga(
        QStringLiteral("Audio device error on line 2, 7: the recorder restarts through ") +
        LauncherStart::programPath(folders.ProgramFolder));
    EXPECT_TRUE(events.lines().constFirst().endsWith(expected)) << qPrintable(events.text());
}

class FailingDeviceWatchdogTest : public AudioWatchdogTest
{
protected:
    void SetUp() override
    {
        AudioWatchdogTest::SetUp();
        config.lines[0].type = 0;
        for (int n = 1; n <= 2; ++n) {
            config.lines[size_t(n - 1)].active = true;
            lines.line(n).AudioRecorder().SetBackendFactory(
                fakeCaptureFactory(devices[size_t(n - 1)]));
            lines.line(n).start({}, {}, false, false, -1);
        }
        for (int n = 3; n <= 8; ++n)
            lines.line(n).start({}, {}, false, false, -2);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return devices[0]->starts.load() == 1 && devices[1]->starts.load() == 1; }));
    }

    // A conversation of `seconds` in progress on the lines `on` (1, 2 or both).
    void speak(std::initializer_list<int> on, int seconds)
    {
        for (int n : on)
            devices[size_t(n - 1)]->feed(QByteArray(seconds * kBytesPerSecond, char(200)));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return std::all_of(on.begin(), on.end(),
                                   [&](int n) { return devices[size_t(n - 1)]->drained(); });
            },
            5000));
        QTest::qWait(50); // the last level events
    }

    std::array<std::shared_ptr<FakeCaptureDevice>, 2> devices{
        std::make_shared<FakeCaptureDevice>(), std::make_shared<FakeCaptureDevice>()};
};

TEST_F(FailingDeviceWatchdogTest, ADeviceFailingMidConversationLosesNeitherLinesConversation)
{
    QSignalSpy restart(&watchdog, &AudioWatchdog::restartRequested);
    ASSERT_NO_FATAL_FAILURE(speak({1, 2}, 12));
    devices[0]->failWith(-EIO);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watchdog.AudioFaultFlag(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lines.line(1).AudioRecorder().Active(); }, 5000));
    EXPECT_EQ(watchdog.failedLines(), QList<int>{1});
    EXPECT_TRUE(messages(1).isEmpty());

    watchdog.TMCheckAudioTimer();

    // The failed line's run and the other line's conversation are both handed off.
    EXPECT_EQ(messages(1).size(), 1);
    EXPECT_EQ(messages(2).size(), 1);
    EXPECT_FALSE(lines.line(2).AudioRecorder().Active());
    EXPECT_EQ(restart.size(), 1);
}

// A device a line has not had since its start (not there yet after a restart) is only waited
// for: arming the watchdog for it would restart the recorder over and over. One the line had is
// a device error, also when it fails at its next open.
TEST_F(FailingDeviceWatchdogTest, AnOpenThatFailsArmsTheWatchdogOnlyForADeviceTheLineHasHad)
{
    const auto unopenable = std::make_shared<FakeCaptureDevice>();
    unopenable->openResult = -EBUSY;
    config.lines[2].active = true;
    lines.line(3).AudioRecorder().SetBackendFactory(fakeCaptureFactory(unopenable));
    lines.line(3).start({}, {}, false, false, -1);
    EXPECT_EQ(unopenable->opens.load(), 1);
    EXPECT_FALSE(watchdog.AudioFaultFlag());

    devices[0]->openResult = -EBUSY;
    lines.line(1).deactivate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lines.line(1).AudioRecorder().Active(); }, 5000));
    lines.line(1).activate(-1);
    EXPECT_TRUE(watchdog.AudioFaultFlag());
    EXPECT_EQ(watchdog.failedLines(), QList<int>{1});
}

TEST_F(FailingDeviceWatchdogTest, WithoutItsLauncherTheRecorderStaysUpAndTriesAgain)
{
    QSignalSpy restart(&watchdog, &AudioWatchdog::restartRequested);
    ASSERT_TRUE(QFile::remove(folders.ProgramFolder + QStringLiteral("Start")));
    devices[0]->failWith(-EIO);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watchdog.AudioFaultFlag(); }, 5000));

    watchdog.TMCheckAudioTimer();
    watchdog.TMCheckAudioTimer();
    EXPECT_EQ(restart.size(), 0);
    EXPECT_TRUE(watchdog.TMCheckAudio().isActive()) << "the next tick tries again";
    EXPECT_EQ(events.lines().size(), 1) << "one event, not one per retry:\n"
                                        << qPrintable(events.text());
    // Line 2 goes on recording: it keeps the conversation that follows.
    ASSERT_TRUE(lines.line(2).AudioRecorder().Active());
    ASSERT_NO_FATAL_FAILURE(speak({2}, 11));
    EXPECT_TRUE(messages(2).isEmpty());

    // The launcher is back: the next tick restarts, with the conversation kept.
    ASSERT_TRUE(LauncherStandIn::install(folders.ProgramFolder));
    watchdog.TMCheckAudioTimer();
    EXPECT_EQ(restart.size(), 1);
    EXPECT_EQ(messages(2).size(), 1);
}

// The line watch opens a failed line's device again every 5 s: once every failed line delivers
// again, restarting the whole recorder would only cut every line's conversation.
TEST_F(AudioWatchdogTest, LinesThatCameBackBeforeTheTickNeedNoRestart)
{
    QSignalSpy restart(&watchdog, &AudioWatchdog::restartRequested);
    watchdog.AudioRecorderError(1);
    watchdog.AudioRecorderError(4);
    watchdog.deviceRecovered(1);
    EXPECT_TRUE(watchdog.AudioFaultFlag()) << "line 4 has not come back";
    watchdog.deviceRecovered(4);
    EXPECT_FALSE(watchdog.AudioFaultFlag());
    EXPECT_FALSE(watchdog.TMCheckAudio().isActive());
    watchdog.TMCheckAudioTimer();
    EXPECT_EQ(restart.size(), 0);

    // A later failure arms it again, and one that does not come back restarts.
    watchdog.AudioRecorderError(4);
    EXPECT_TRUE(watchdog.TMCheckAudio().isActive());
    watchdog.TMCheckAudioTimer();
    EXPECT_EQ(restart.size(), 1);
    EXPECT_EQ(watchdog.failedLines(), QList<int>{4});
}

} // namespace
