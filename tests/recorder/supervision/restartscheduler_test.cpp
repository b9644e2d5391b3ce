// The restart schedule over a real settings store, ticked with a manual clock; the launcher is
// a stand-in script in a temporary program folder.
#include "recorder/base/eventlog.h"
#include "recorder/base/launcherstart.h"
#include "recorder/base/recorderfolders.h"
#include "recorder/supervision/restartscheduler.h"
#include "shared/translationstore.h"
#include "tests/support/deliveredtexts.h"
#include "tests/support/launcherstandin.h"
#include "tests/support/manualclock.h"
#include "tests/support/settingsfixture.h"

#include <QFile>
#include <QSignalSpy>

namespace {

// 2024-03-11 is a Monday.
const QDate kMonday(2024, 3, 11);

class RestartSchedulerTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        ASSERT_TRUE(LauncherStandIn::install(folder.path()));
        // Restarts on, the last one long ago.
        s.SetParam_Boolean(QStringLiteral("Restart active"), true);
        s.SetParam_DateTime(QStringLiteral("Last restart"),
                            QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    }

    // Writes of the setting `key` fail from now on, as on a full disk.
    void refuseWritesOf(const QString& key)
    {
        db.exec(QStringLiteral("CREATE TRIGGER refused BEFORE UPDATE ON \"Parameters\" WHEN "
                               "NEW.cxn = '%1' BEGIN SELECT RAISE(ABORT, 'refused'); END")
                    .arg(key));
        db.exec(QStringLiteral("CREATE TRIGGER refusedNew BEFORE INSERT ON \"Parameters\" WHEN "
                               "NEW.cxn = '%1' BEGIN SELECT RAISE(ABORT, 'refused'); END")
                    .arg(key));
    }

    // A scheduler as the recorder builds it at start: created, then StartApp.
    std::unique_ptr<RestartScheduler> started()
    {
        auto scheduler =
            std::make_unique<RestartScheduler>(clock, s, events, translations, folders);
        scheduler->StartApp();
        return scheduler;
    }

    // Ticks every minute from `from` for `minutes` minutes; the delays of the restarts due.
    QList<int> tickEveryMinute(RestartScheduler& scheduler, const QDateTime& from, int minutes)
    {
        QSignalSpy due(&scheduler, &RestartScheduler::restartDue);
        for (int m = 0; m < minutes; ++m) {
            clock.set(from.addSecs(60 * m));
            scheduler.TMRestartTimer();
        }
        QList<int> delays;
        for (const auto& args : due)
            delays << args.at(0).toInt();
        return delays;
    }

    ManualClock clock{QDateTime(kMonday, QTime(2, 58, 30))};
    EventLog events{clock};
    // No table: the events are the built-in texts.
    TranslationStore translations;
    RecorderFolders folders = RecorderFolders::compute(folder.path());
};

TEST_F(RestartSchedulerTest, MondaySlotTwoAtThreeRestartsOnceAndTheNextProcessNotAgainThatHour)
{
    s.SetParam_Boolean(QStringLiteral("Restart Day1"), true);
    s.SetParam_Integer(QStringLiteral("Restart Time2Day1"), 4); // "03:00:00"
    s.SetParam_Integer(QStringLiteral("Restart delay"), 45);
    auto scheduler = started();

    // 02:58:30 ... 03:01:30: the first tick within 03:00 - 03:59 restarts.
    EXPECT_EQ(tickEveryMinute(*scheduler, clock.now(), 4), QList<int>{45});
    const QDateTime stored = s.GetParam_DateTime(QStringLiteral("Last restart"), {});
    EXPECT_EQ(stored.date(), kMonday);
    EXPECT_EQ(stored.time().hour(), 3);
    EXPECT_EQ(stored.time().minute(), 0);
    ASSERT_FALSE(events.lines().isEmpty());
    EXPECT_TRUE(events.lines().constLast().contains(QStringLiteral("45")))
        << qPrintable(events.text());

    // The restarted recorder reads the stored moment: no second restart from 03:02 to 03:59,
    // and none at 04:00, which is no chosen hour.
    clock.set(QDateTime(kMonday, QTime(3, 2)));
    auto next = started();
    EXPECT_TRUE(tickEveryMinute(*next, clock.now(), 59).isEmpty());

    // The Monday after: again.
    EXPECT_EQ(tickEveryMinute(*next, QDateTime(kMonday.addDays(7), QTime(3, 0, 10)), 1),
              QList<int>{45});
}

TEST_F(RestartSchedulerTest, ARightToLeftEventKeepsTheLauncherAndTheDelay)
{
    openDeliveredTexts(db, translations, 1, true);
    s.SetParam_Boolean(QStringLiteral("Restart Day1"), true);
    s.SetParam_Integer(QStringLiteral("Restart Time2Day1"), 4); // "03:00:00"
    s.SetParam_Integer(QStringLiteral("Restart delay"), 45);
    auto scheduler = started();
    ASSERT_EQ(tickEveryMinute(*scheduler, clock.now(), 4), QList<int>{45});
    const QString expected =
        DreaptaStanga(QStringLiteral("Scheduled restart: the recorder restarts through %1 with a "
                                     "delay of 45 s")
                          .arg(LauncherStart::programPath(folders.ProgramFolder)));
    ASSERT_FALSE(events.lines().isEmpty());
    EXPECT_TRUE(events.lines().constLast().endsWith(expected)) << qPrintable(events.text());
}

TEST_F(RestartSchedulerTest, OnlyATickedDayWithAChosenHourRestarts)
{
    struct Case
    {
        const char* name;
        bool active;
        bool mondayTicked;
        std::array<int, 4> mondaySlots;
        int restarts; // over the whole Monday
    };
    const Case cases[] = {
        {"the same hour in two slots", true, true, {4, 0, 4, 0}, 1},
        {"two hours", true, true, {4, 0, 0, 24}, 2},
        {"a ticked day without hours", true, true, {0, 0, 0, 0}, 0},
        {"hours of a day not ticked", true, false, {4, 5, 6, 7}, 0},
        {"restarts off", false, true, {4, 5, 6, 7}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.SetParam_Boolean(QStringLiteral("Restart active"), c.active);
        s.SetParam_Boolean(QStringLiteral("Restart Day1"), c.mondayTicked);
        for (int k = 1; k <= 4; ++k)
            s.SetParam_Integer(QStringLiteral("Restart Time%1Day1").arg(k),
                               c.mondaySlots[size_t(k - 1)]);
        s.SetParam_DateTime(QStringLiteral("Last restart"),
                            QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
        auto scheduler = started();
        EXPECT_EQ(tickEveryMinute(*scheduler, QDateTime(kMonday, QTime(0, 0, 5)), 24 * 60).size(),
                  c.restarts);
    }
}

TEST_F(RestartSchedulerTest, VerificaRestartLooksForTheHourInTheShownTextsOfTheDay)
{
    s.SetParam_Boolean(QStringLiteral("Restart Day3"), true);
    s.SetParam_Integer(QStringLiteral("Restart Time4Day3"), 24); // "23:00:00"
    s.SetParam_Integer(QStringLiteral("Restart Time1Day3"), 99); // no entry: no hour
    s.SetParam_Integer(QStringLiteral("Restart Time1Day4"), 24); // Thursday is not ticked
    auto scheduler = started();
    const struct
    {
        int ix;
        QString x1;
        bool expected;
    } cases[] = {
        {3, QStringLiteral("23:00:00"), true},
        {3, QStringLiteral("22:00:00"), false},
        {3, QString(), false},
        {4, QStringLiteral("23:00:00"), false},
        {0, QStringLiteral("23:00:00"), false},
        {8, QStringLiteral("23:00:00"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.ix).arg(c.x1).toStdString());
        EXPECT_EQ(scheduler->VerificaRestart(c.ix, c.x1), c.expected);
    }
    EXPECT_EQ(scheduler->values().slots[2][0], 0);
}

TEST_F(RestartSchedulerTest, TheDelayIsPassedWithinTheSpinnersBounds)
{
    s.SetParam_Boolean(QStringLiteral("Restart Day1"), true);
    s.SetParam_Integer(QStringLiteral("Restart Time1Day1"), 4);
    for (const auto& [stored, passed] : {std::pair{10, 10}, {90, 90}, {5, 10}, {300, 90}}) {
        SCOPED_TRACE(stored);
        s.SetParam_Integer(QStringLiteral("Restart delay"), stored);
        s.SetParam_DateTime(QStringLiteral("Last restart"),
                            QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
        auto scheduler = started();
        EXPECT_EQ(tickEveryMinute(*scheduler, QDateTime(kMonday, QTime(3, 0)), 1),
                  QList<int>{passed});
    }
}

TEST_F(RestartSchedulerTest, EditsAreStoredBySetAndDiscardedByEveryOtherClose)
{
    s.SetParam_Boolean(QStringLiteral("Restart Day2"), true);
    auto scheduler = started();
    RestartScheduleValues edited = scheduler->values();
    ASSERT_TRUE(edited.days[1]);

    // Shown, edited, a "Setează" refused after the days, then closed with the title-bar
    // button or "Renunţă": the schedule the tick goes by is the stored one again.
    refuseWritesOf(QStringLiteral("Restart Time1Day1"));
    for (const char* close : {"title-bar button", "Renunţă"}) {
        SCOPED_TRACE(close);
        scheduler->FormShow();
        edited.days[1] = false;
        edited.slots[6][3] = 12;
        ASSERT_FALSE(scheduler->AdvSmoothButton1Click(edited));
        EXPECT_EQ(scheduler->values(), edited) << "the window stays open with the edits";
        EXPECT_TRUE(scheduler->reloadOnClose());
        if (QLatin1StringView(close) != QLatin1StringView("title-bar button"))
            scheduler->AdvSmoothButton2Click();
        scheduler->FormClose();
        EXPECT_EQ(scheduler->values().slots[6][3], 0);
        EXPECT_EQ(scheduler->values().days[1],
                  s.GetParam_Boolean(QStringLiteral("Restart Day2"), true));
        s.SetParam_Boolean(QStringLiteral("Restart Day2"), true);
        scheduler->StartApp();
    }
    db.exec(QStringLiteral("DROP TRIGGER refused"));
    db.exec(QStringLiteral("DROP TRIGGER refusedNew"));
    edited = scheduler->values();
    edited.days[1] = false;

    // Shown, "Setează": the unticked day is stored as false and stays out after a new start.
    scheduler->FormShow();
    edited.delay = 55;
    edited.workstationLock = true;
    ASSERT_TRUE(scheduler->AdvSmoothButton1Click(edited));
    EXPECT_FALSE(scheduler->reloadOnClose());
    scheduler->FormClose();
    EXPECT_EQ(scheduler->values(), edited);
    EXPECT_EQ(s.GetParam_Boolean(QStringLiteral("Restart Day2"), true), false);
    EXPECT_TRUE(s.Param_Exists(QStringLiteral("Restart Time4Day7")));
    EXPECT_EQ(started()->values(), edited);

    // The enabling rule follows "Restart active".
    EXPECT_TRUE(RestartScheduler::scheduleControlsEnabled(edited));
    edited.active = false;
    EXPECT_FALSE(RestartScheduler::scheduleControlsEnabled(edited));
}

TEST_F(RestartSchedulerTest, WithoutItsLauncherTheRecorderStaysUpWithOneEventThatHour)
{
    s.SetParam_Boolean(QStringLiteral("Restart Day1"), true);
    s.SetParam_Integer(QStringLiteral("Restart Time1Day1"), 4);
    ASSERT_TRUE(QFile::remove(folder.path() + QStringLiteral("Start")));
    auto scheduler = started();

    EXPECT_TRUE(tickEveryMinute(*scheduler, QDateTime(kMonday, QTime(3, 0)), 60).isEmpty());
    EXPECT_EQ(events.lines().size(), 1) << qPrintable(events.text());
    EXPECT_TRUE(events.lines().value(0).contains(QStringLiteral("Start")))
        << qPrintable(events.text());
    // Not stored as a restart: none happened.
    EXPECT_EQ(s.GetParam_DateTime(QStringLiteral("Last restart"), {}).date(), QDate(2024, 1, 1));
}

TEST_F(RestartSchedulerTest, BeforeStartAppTicksDoNothing)
{
    s.SetParam_Boolean(QStringLiteral("Restart Day1"), true);
    s.SetParam_Integer(QStringLiteral("Restart Time1Day1"), 4);
    RestartScheduler scheduler(clock, s, events, translations, folders);
    EXPECT_TRUE(scheduler.TMRestart().isActive());
    EXPECT_TRUE(tickEveryMinute(scheduler, QDateTime(kMonday, QTime(3, 0)), 2).isEmpty());
}

} // namespace
