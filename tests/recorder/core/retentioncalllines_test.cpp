#include "recorder/archive/archivepaths.h"
#include "recorder/archive/archiveretention.h"
#include "recorder/archive/handoffqueues.h"
#include "recorder/archive/queuepump.h"
#include "recorder/archive/recordingarchive.h"
#include "recorder/core/recorderengine.h"
#include "shared/formatdt.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

QString callLine(const QString& date)
{
    return u"^C_SMDR|1@|%1|2@|10:00:00|3@|0744|4@|101|5@|65|6@||7@||8@||9@||10@||11@|2|12@|T1|13@|"_s
        .arg(date);
}

// The running recorder's retention over a real archive folder, with call-detail lines kept in
// Messages/CallLines.pending by an earlier run, taken up by the real queue pump and stored by
// the real call intake.
class RetentionCallLinesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createMainDatabase(true);
        const QDate today = clock.now().date();
        for (QDate d(2024, 3, 1); d <= today; d = d.addDays(1)) {
            const QString dir =
                ArchivePaths(folder.path() + u"Records/"_s).dirrecord(FormatDT::date(d));
            ASSERT_TRUE(QDir().mkpath(dir));
            QFile note(dir + u"note.txt"_s);
            ASSERT_TRUE(note.open(QIODevice::WriteOnly));
        }
        // A line of 5 March, and a record that is no call-detail line (it names no day).
        ASSERT_TRUE(QDir().mkpath(folder.path() + u"Messages"_s));
        QFile pending(folder.path() + u"Messages/"_s + QueuePump::kPendingLinesFile);
        ASSERT_TRUE(pending.open(QIODevice::WriteOnly));
        pending.write("A\t1\t\t" + callLine(u"2024-03-05"_s).toUtf8() + "\nA\t2\t\tno line\n");
        pending.close();

        QString error;
        ASSERT_TRUE(engine.create(&error)) << qPrintable(error);
        engine.core().config().keepArchiveDays = 3;
        engine.archive().pump().enable();
    }
    QList<QDate> daysLeft()
    {
        QList<QDate> days;
        for (const auto& d : engine.retention().dayFolders())
            days << d.date;
        return days;
    }
    void nextDay() { clock.advanceMs(24LL * 3600 * 1000); }

    TestProgramFolder folder;
    ManualClock clock{QDateTime(QDate(2024, 3, 14), QTime(0, 5))};
    RecorderEngine engine{clock, folder.path(), {}};
};

TEST_F(RetentionCallLinesTest, AKeptCallDetailLineKeepsItsDayUntilItIsStored)
{
    ArchiveRetention& retention = engine.retention();
    retention.TMRetentionTimer();
    while (retention.TMStepTimer()) {
    }
    EXPECT_EQ(daysLeft(), (QList<QDate>{QDate(2024, 3, 5), QDate(2024, 3, 11), QDate(2024, 3, 12),
                                        QDate(2024, 3, 13), QDate(2024, 3, 14)}));

    // The next day 11 March is planned for removal; a line of 11 March kept after the plan
    // (as the lines still queued at a close are) keeps it.
    nextDay();
    retention.TMRetentionTimer();
    EXPECT_EQ(retention.plannedRemovals(), 1);
    engine.queues().queueCallLines({callLine(u"2024-03-11"_s)});
    engine.archive().pump().saveWaitingCallLines();
    while (retention.TMStepTimer()) {
    }
    EXPECT_TRUE(daysLeft().contains(QDate(2024, 3, 11)));
    EXPECT_TRUE(daysLeft().contains(QDate(2024, 3, 5)));

    // Once the pump stored both lines their days are old days like any other.
    engine.archive().pump().TMVerificaTimer();
    ASSERT_TRUE(engine.archive().pump().pendingCallLines().isEmpty());
    nextDay();
    retention.TMRetentionTimer();
    while (retention.TMStepTimer()) {
    }
    EXPECT_EQ(daysLeft(), (QList<QDate>{QDate(2024, 3, 13), QDate(2024, 3, 14)}));
}

} // namespace
