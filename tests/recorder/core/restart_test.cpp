// The recorder's restarts through the launcher (a stand-in script that notes its command
// line): the full shutdown first, the launcher after it, and none when it cannot be started.
#include "recorder/archive/databaseconnections.h"
#include "recorder/audio/lines/audiowatchdog.h"
#include "recorder/base/eventlog.h"
#include "recorder/base/restartevents.h"
#include "recorder/core/recorderengine.h"
#include "recorder/supervision/restartscheduler.h"
#include "shared/settingsstore.h"
#include "tests/support/launcherstandin.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class RestartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createMainDatabase(true);
        ASSERT_TRUE(LauncherStandIn::install(folder.path()));
        QString error;
        ASSERT_TRUE(engine.create(&error)) << qPrintable(error);
    }

    // The window's part of a close: the shutdown, as the main window runs it when allowed.
    void closeAsTheWindowDoes()
    {
        ASSERT_EQ(core().FormCloseQuery(), CloseAnswer::Allow);
        core().FormClose();
    }

    RecorderCore& core() { return engine.core(); }

    TestProgramFolder folder;
    // A Monday.
    ManualClock clock{QDateTime(QDate(2024, 3, 11), QTime(3, 0, 20))};
    RecorderEngine engine{clock, folder.path(), {}};
};

TEST_F(RestartTest, TheLauncherStartsWithTheDelayOnlyAfterTheFullShutdown)
{
    // A close asking for a password or the tray does not hold a restart up.
    core().config().closeInTray = true;
    core().config().closeWithPassword = true;
    QSignalSpy close(&core(), &RecorderCore::closeRequested);
    bool launcherStartedBeforeTheDatabasesClosed = false;
    core().addShutdownStep([&] {
        launcherStartedBeforeTheDatabasesClosed =
            QFile::exists(LauncherStandIn::callsFile(folder.path()));
    });

    ASSERT_TRUE(core().RestartAplicatie(30));
    EXPECT_EQ(close.size(), 1);
    EXPECT_TRUE(core().ForcedClose);
    QTest::qWait(200);
    EXPECT_TRUE(LauncherStandIn::calls(folder.path()).isEmpty());

    ASSERT_NO_FATAL_FAILURE(closeAsTheWindowDoes());
    EXPECT_FALSE(launcherStartedBeforeTheDatabasesClosed);
    EXPECT_FALSE(core().connections().main.isOpen());
    EXPECT_EQ(LauncherStandIn::waitForCalls(folder.path(), 1),
              QStringList{QStringLiteral("RESTART 30")});
    EXPECT_FALSE(core().restartFailed());
}

TEST_F(RestartTest, WithoutItsLauncherTheRecorderDoesNotClose)
{
    ASSERT_TRUE(QFile::remove(folder.path() + QStringLiteral("Start")));
    QSignalSpy close(&core(), &RecorderCore::closeRequested);
    EXPECT_FALSE(core().RestartAplicatie(30));
    EXPECT_FALSE(core().restartThroughLauncher({QStringLiteral("RESTART")}));
    EXPECT_EQ(close.size(), 0);
    EXPECT_FALSE(core().ForcedClose);

    // A launcher that is there but cannot run.
    QFile file(folder.path() + QStringLiteral("Start"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(core().RestartAplicatie(30));
    EXPECT_EQ(close.size(), 0);
}

TEST_F(RestartTest, TheScheduleAndTheWatchdogRestartThroughTheSameClose)
{
    SettingsStore& settings = core().settings();
    settings.SetParam_Boolean(QStringLiteral("Restart active"), true);
    settings.SetParam_Boolean(QStringLiteral("Restart Day1"), true);
    settings.SetParam_Integer(QStringLiteral("Restart Time1Day1"), 4);
    settings.SetParam_Integer(QStringLiteral("Restart delay"), 10);
    settings.SetParam_DateTime(QStringLiteral("Last restart"),
                               QDateTime(QDate(2024, 3, 10), QTime(3, 0)));
    core().IdleSeen = true;
    core().TMStartTimer();
    ASSERT_TRUE(core().StartupDone);

    QSignalSpy close(&core(), &RecorderCore::closeRequested);
    engine.restartScheduler().TMRestartTimer();
    ASSERT_EQ(close.size(), 1);
    ASSERT_NO_FATAL_FAILURE(closeAsTheWindowDoes());
    EXPECT_EQ(LauncherStandIn::waitForCalls(folder.path(), 1),
              QStringList{QStringLiteral("RESTART 10")});

    // The next recorder shows why the last one restarted.
    RecorderEngine next(clock, folder.path(), {});
    QString error;
    ASSERT_TRUE(next.create(&error)) << qPrintable(error);
    next.core().IdleSeen = true;
    next.core().TMStartTimer();
    ASSERT_TRUE(next.core().StartupDone);
    ASSERT_FALSE(next.core().events().lines().isEmpty());
    EXPECT_TRUE(next.core().events().lines().value(0).contains(QStringLiteral("10 s")))
        << qPrintable(next.core().events().text());
    // It is within the same hour: no second restart.
    QSignalSpy nextClose(&next.core(), &RecorderCore::closeRequested);
    clock.advanceMs(60000);
    next.restartScheduler().TMRestartTimer();
    EXPECT_EQ(nextClose.size(), 0);

    // A device fault of that recorder: "RESTART" alone.
    next.watchdog().AudioRecorderError(3);
    next.watchdog().TMCheckAudioTimer();
    ASSERT_EQ(nextClose.size(), 1);
    ASSERT_EQ(next.core().FormCloseQuery(), CloseAnswer::Allow);
    next.core().FormClose();
    EXPECT_EQ(LauncherStandIn::waitForCalls(folder.path(), 2),
              (QStringList{QStringLiteral("RESTART 10"), QStringLiteral("RESTART")}));
}

} // namespace
