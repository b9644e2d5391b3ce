// The recorder's restarts through the launcher (a stand-in script that notes its command
// line): the full shutdown first, the launcher after it, and none when it cannot be started;
// each restart's audit row and its event in the language set (English here).
#include "recorder/archive/databaseconnections.h"
#include "recorder/audio/lines/audiowatchdog.h"
#include "recorder/base/audittrail.h"
#include "recorder/base/eventlog.h"
#include "recorder/base/restartevents.h"
#include "recorder/base/restarttexts.h"
#include "recorder/base/servicesupervision.h"
#include "recorder/core/recorderengine.h"
#include "recorder/supervision/restartscheduler.h"
#include "shared/settingsstore.h"
#include "tests/support/launcherstandin.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"
#include "tests/support/translatefixture.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// An environment variable set for as long as it lives.
struct ScopedVariable
{
    ScopedVariable(const char* variable, const QByteArray& value) : name(variable)
    {
        qputenv(variable, value);
    }
    ~ScopedVariable() { qunsetenv(name); }
    const char* name;
};

class RestartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createMainDatabase(true);
        fillDeliveredTexts(folder.mainDatabase(), 1);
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

    // The audit rows of restarts, "user/object", oldest first.
    static QStringList restartRows(RecorderCore& recorder)
    {
        QStringList rows;
        for (const AuditRow& row : recorder.audit().rows({}, {})) {
            if (row.action == AuditAction::Restart)
                rows << row.user + u'/' + row.object;
        }
        return rows;
    }

    TestProgramFolder folder;
    // A Monday.
    ManualClock clock{QDateTime(QDate(2024, 3, 11), QTime(3, 0, 20))};
    // The recorder's process: it ends, and lets go of the program folder's lock, when reset.
    std::unique_ptr<RecorderEngine> process =
        std::make_unique<RecorderEngine>(clock, folder.path(), std::function<QStringList()>());
    RecorderEngine& engine = *process;
};

TEST_F(RestartTest, TheLauncherStartsWithTheDelayOnlyAfterTheFullShutdown)
{
    // A close asking for a password or the tray does not hold a restart up.
    core().config().closeInTray = true;
    core().config().closeWithPassword = true;
    QSignalSpy close(&core(), &RecorderCore::closeRequested);
    bool launcherStartedBeforeTheDatabasesClosed = false;
    QStringList auditedBeforeTheShutdown;
    core().addShutdownStep([&] {
        launcherStartedBeforeTheDatabasesClosed =
            QFile::exists(LauncherStandIn::callsFile(folder.path()));
        auditedBeforeTheShutdown = restartRows(core());
    });

    ASSERT_TRUE(core().RestartAplicatie(30));
    EXPECT_EQ(close.size(), 1);
    EXPECT_TRUE(core().ForcedClose);
    QTest::qWait(200);
    EXPECT_TRUE(LauncherStandIn::calls(folder.path()).isEmpty());

    ASSERT_NO_FATAL_FAILURE(closeAsTheWindowDoes());
    EXPECT_FALSE(launcherStartedBeforeTheDatabasesClosed);
    EXPECT_EQ(auditedBeforeTheShutdown, QStringList{QStringLiteral("Calvetra/scheduled")});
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
    EXPECT_FALSE(core().restartThroughLauncher({QStringLiteral("RESTART")},
                                               RecorderCore::kWatchdogRestartCause));
    EXPECT_EQ(close.size(), 0);
    EXPECT_FALSE(core().ForcedClose);
    EXPECT_TRUE(restartRows(core()).isEmpty()) << "no restart happened";

    // A launcher that is there but cannot run.
    QFile file(folder.path() + QStringLiteral("Start"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(core().RestartAplicatie(30));
    EXPECT_EQ(close.size(), 0);
}

TEST_F(RestartTest, UnderTheSystemdUnitARestartEndsWithTheStatusTheUnitRestartsOn)
{
    const ScopedVariable underUnit(ServiceSupervision::kVariable, "systemd");
    // The unit is the way back: the launcher is not needed, and not started.
    ASSERT_TRUE(QFile::remove(folder.path() + QStringLiteral("Start")));
    SettingsStore& settings = core().settings();
    settings.SetParam_Boolean(QStringLiteral("Restart active"), true);
    settings.SetParam_Boolean(QStringLiteral("Restart Day1"), true);
    settings.SetParam_Integer(QStringLiteral("Restart Time1Day1"), 4);
    settings.SetParam_DateTime(QStringLiteral("Last restart"),
                               QDateTime(QDate(2024, 3, 10), QTime(3, 0)));
    const struct
    {
        const char* name;
        std::function<void(RecorderEngine&)> cause;
    } causes[] = {
        {"the schedule",
         [](RecorderEngine& e) {
             e.restartScheduler().TMRestartTimer();
         }},
        {"the audio watchdog",
         [](RecorderEngine& e) {
             e.watchdog().AudioRecorderError(2);
             e.watchdog().TMCheckAudioTimer();
         }},
    };
    for (const auto& c : causes) {
        SCOPED_TRACE(c.name);
        // Each restart in a recorder of its own, on the same folder.
        process.reset();
        process =
            std::make_unique<RecorderEngine>(clock, folder.path(), std::function<QStringList()>());
        RecorderEngine& recorder = *process;
        QString error;
        ASSERT_TRUE(recorder.create(&error)) << qPrintable(error);
        recorder.core().IdleSeen = true;
        recorder.core().TMStartTimer();
        QSignalSpy close(&recorder.core(), &RecorderCore::closeRequested);
        c.cause(recorder);
        ASSERT_EQ(close.size(), 1);
        ASSERT_EQ(recorder.core().FormCloseQuery(), CloseAnswer::Allow);
        recorder.core().FormClose();
        EXPECT_FALSE(recorder.core().connections().main.isOpen());
        EXPECT_EQ(recorder.core().exitStatus(0), ServiceSupervision::kRestartExitStatus);
        EXPECT_TRUE(recorder.core().events().text().contains(ServiceSupervision::kUnitName))
            << qPrintable(recorder.core().events().text());
    }
    EXPECT_TRUE(LauncherStandIn::calls(folder.path()).isEmpty());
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

    // The next recorder, once this process has ended, shows why the last one restarted.
    process.reset();
    RecorderEngine next(clock, folder.path(), {});
    QString error;
    ASSERT_TRUE(next.create(&error)) << qPrintable(error);
    next.core().IdleSeen = true;
    next.core().TMStartTimer();
    ASSERT_TRUE(next.core().StartupDone);
    ASSERT_FALSE(next.core().events().lines().isEmpty());
    EXPECT_TRUE(next.core().events().lines().value(0).endsWith(
        QStringLiteral("Scheduled restart: the recorder restarts through %1Start with a delay "
                       "of 10 s")
            .arg(folder.path())))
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
    EXPECT_EQ(restartRows(next.core()), (QStringList{QStringLiteral("Calvetra/scheduled"),
                                                     QStringLiteral("Calvetra/audio watchdog")}));
    EXPECT_TRUE(next.core().events().lines().constLast().endsWith(
        QStringLiteral("Audio device error on line 3: the recorder restarts through %1Start")
            .arg(folder.path())))
        << qPrintable(next.core().events().text());
    ASSERT_EQ(next.core().FormCloseQuery(), CloseAnswer::Allow);
    next.core().FormClose();
    EXPECT_EQ(LauncherStandIn::waitForCalls(folder.path(), 2),
              (QStringList{QStringLiteral("RESTART 10"), QStringLiteral("RESTART")}));
}

TEST_F(RestartTest, EveryRestartEventHasItsRowInBothLanguagesOfTheDeliveredTable)
{
    // Without its row an event would fall back to the built-in English in every language.
    for (const QString& id :
         {RestartTexts::kWatchdogRestart, RestartTexts::kWatchdogLauncherMissing,
          RestartTexts::kScheduledRestart, RestartTexts::kScheduledLauncherMissing}) {
        const auto lines = core().translations().linesOf(id);
        ASSERT_TRUE(lines.has_value()) << qPrintable(id);
        ASSERT_EQ(lines->size(), 2) << qPrintable(id);
        EXPECT_FALSE(lines->at(0).isEmpty()) << qPrintable(id);
        EXPECT_EQ(lines->at(1), RestartTexts::fallback(id));
    }
}

} // namespace
