#include "recorder/archive/annotationarchive.h"
#include "recorder/archive/archivepaths.h"
#include "recorder/archive/archiveretention.h"
#include "recorder/archive/calllineconsumer.h"
#include "recorder/archive/pendingcalllines.h"
#include "recorder/base/audittrail.h"
#include "recorder/base/eventlog.h"
#include "recorder/base/runningconfig.h"
#include "recorder/base/storagetexts.h"
#include "shared/database.h"
#include "shared/formatdt.h"
#include "tests/support/deliveredtexts.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// No call-detail line waits in these tests (the running recorder's are in
// tests/recorder/core/retentioncalllines_test.cpp).
struct NoCallLines final : CallLineConsumer
{
    Outcome adaugaapel(const QString&, QString&) override { return Outcome::Done; }
    std::optional<QDate> archiveDayOf(const QString&) const override { return std::nullopt; }
};

class RetentionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createMainDatabase();
        db.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
        openDeliveredTexts(db, translations, 0);
        QDir().mkpath(messages);
    }
    // A day folder with a call archive and one line's attachment archive.
    void makeDay(const QDate& day)
    {
        const QString dir = paths.dirrecord(FormatDT::date(day));
        QDir().mkpath(dir + QStringLiteral("RECBox_001"));
        writeFile(dir + QStringLiteral("Rec_") + FormatDT::compactDate(day) +
                      QStringLiteral(".dbe"),
                  "rows");
        writeFile(dir + QStringLiteral("RECBox_001/Msg_") + FormatDT::compactDate(day) +
                      QStringLiteral(".dbe"),
                  "audio");
    }
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QList<QDate> daysLeft() const
    {
        QList<QDate> days;
        for (const auto& d : retention.dayFolders())
            days << d.date;
        return days;
    }
    void runToEnd()
    {
        retention.TMRetentionTimer();
        while (retention.TMStepTimer()) {
        }
    }

    TestProgramFolder folder;
    ManualClock clock{QDateTime(QDate(2024, 3, 14), QTime(0, 5))};
    QString records = folder.path() + QStringLiteral("Records/");
    QString messages = folder.path() + QStringLiteral("Messages/");
    ArchivePaths paths{records};
    RunningConfig config;
    EventLog events{clock};
    TranslationStore translations;
    StorageTexts texts{translations};
    Database db{QStringLiteral("CalvetraDatabase"), TestProgramFolder::key()};
    AuditTrail audit{db, clock};
    PendingCallLines pendingLines{messages + QStringLiteral("CallLines.pending")};
    NoCallLines callLines;
    AnnotationArchive annotations{paths, TestProgramFolder::key()};
    ArchiveRetention retention{RetentionContext{clock, config, paths, messages, events, texts,
                                                audit, pendingLines, callLines, annotations}};
};

TEST_F(RetentionTest, OffByDefaultAndThenRemovesOldDaysOldestFirstOncePerDay)
{
    const QDate today(2024, 3, 14);
    for (int back = 0; back <= 6; ++back)
        makeDay(today.addDays(-back));
    makeDay(QDate(2023, 12, 31)); // a year and month folder of its own
    runToEnd();
    EXPECT_EQ(daysLeft().size(), 8); // off: nothing goes

    config.keepArchiveDays = 3;
    runToEnd();
    EXPECT_EQ(daysLeft(),
              (QList<QDate>{today.addDays(-3), today.addDays(-2), today.addDays(-1), today}));
    EXPECT_FALSE(QDir(records + QStringLiteral("Year_2023")).exists());
    const auto rows = audit.rows({}, {});
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].object, QStringLiteral("Records/Year_2023/December/Day_31/"));
    EXPECT_EQ(rows[1].object, QStringLiteral("Records/Year_2024/March/Day_08/"));
    EXPECT_EQ(rows[3].object, QStringLiteral("Records/Year_2024/March/Day_10/"));
    EXPECT_EQ(rows[0].action, AuditAction::Retention);
    EXPECT_TRUE(events.lines().back().contains(QStringLiteral("2024-03-10")));

    // The same day again: nothing is planned; the next day removes the next folder.
    makeDay(QDate(2024, 1, 2));
    runToEnd();
    EXPECT_TRUE(daysLeft().contains(QDate(2024, 1, 2)));
    clock.advanceMs(24LL * 3600 * 1000);
    runToEnd();
    EXPECT_EQ(daysLeft().front(), today.addDays(-2));
    EXPECT_TRUE(audit.verify().intact);
}

TEST_F(RetentionTest, NeverTodayNorADayWhoseRecordingsWait)
{
    const QDate today(2024, 3, 14);
    for (int back = 0; back <= 10; ++back)
        makeDay(today.addDays(-back));
    // A message file whose start date is 5 March; one whose ids (line 10) name 6 March while
    // its date does not read; an audio file without its message file closed early on 8 March.
    writeFile(messages + QStringLiteral("M1_1.msg"), "2024-03-05\r\n10:00:00\r\n001\r\n");
    writeFile(messages + QStringLiteral("M2_2.msg"),
              "junk\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n2024030612000011223344556\r\n"
              "2024030612000011223344\r\n");
    writeFile(messages + QStringLiteral("A3_2024030800001012345678901.wav"), "RIFF");
    config.keepArchiveDays = 1;
    // A future day (a wrong clock) is not old.
    makeDay(today.addDays(3));
    runToEnd();
    EXPECT_EQ(daysLeft(),
              (QList<QDate>{QDate(2024, 3, 5), QDate(2024, 3, 6), QDate(2024, 3, 7),
                            QDate(2024, 3, 8), today.addDays(-1), today, today.addDays(3)}));

    // The next day: 7 March waits now and 5 and 6 March do not; a recording of 8 March handed
    // off after the plan was made still keeps its day.
    writeFile(messages + QStringLiteral("M1_1.msg"), "2024-03-07\r\n");
    QFile::remove(messages + QStringLiteral("M2_2.msg"));
    QFile::remove(messages + QStringLiteral("A3_2024030800001012345678901.wav"));
    clock.advanceMs(24LL * 3600 * 1000);
    retention.TMRetentionTimer();
    EXPECT_EQ(retention.plannedRemovals(), 4); // 5, 6, 8 and 13 March
    writeFile(messages + QStringLiteral("M4_4.msg"), "2024-03-08\r\n");
    while (retention.TMStepTimer()) {
    }
    EXPECT_EQ(daysLeft(),
              (QList<QDate>{QDate(2024, 3, 7), QDate(2024, 3, 8), today, today.addDays(3)}));
}

TEST_F(RetentionTest, OnlyFoldersOfTheArchivesOwnFormAreTouched)
{
    config.keepArchiveDays = 1;
    makeDay(QDate(2020, 1, 1));
    for (const char* odd :
         {"Year_2020/January/Day_1", "Year_2020/October/Day_02", "Year_2020/Nowhere/Day_03",
          "Year_20/January/Day_04", "Year_2020/February/Day_31", "Backup/January/Day_05"})
        ASSERT_TRUE(QDir().mkpath(records + QString::fromLatin1(odd)));
    ASSERT_TRUE(QFile::link(records + QStringLiteral("Year_2020/January/Day_01"),
                            records + QStringLiteral("Year_2020/January/Day_09")));
    runToEnd();
    EXPECT_FALSE(QDir(records + QStringLiteral("Year_2020/January/Day_01")).exists());
    for (const char* odd :
         {"Year_2020/January/Day_1", "Year_2020/October/Day_02", "Year_2020/Nowhere/Day_03",
          "Year_20/January/Day_04", "Year_2020/February/Day_31", "Backup/January/Day_05"})
        EXPECT_TRUE(QDir(records + QString::fromLatin1(odd)).exists()) << odd;
    EXPECT_TRUE(QFileInfo(records + QStringLiteral("Year_2020/January/Day_09")).isSymLink());
}

TEST_F(RetentionTest, AHeldDayStaysUntilItsHoldIsLiftedAndAnUnreadableHoldFileKeepsItsDay)
{
    const QDate today(2024, 3, 14);
    for (int back = 0; back <= 6; ++back)
        makeDay(today.addDays(-back));
    const QDateTime at(QDate(2024, 3, 9), QTime(12, 0));
    annotations.setHold(QDate(2024, 3, 9), QStringLiteral("1"), {QStringLiteral("sam"), at});
    // A note alone holds nothing.
    annotations.writeNote(QDate(2024, 3, 10), QStringLiteral("2"),
                          {QStringLiteral("ana"), QStringLiteral("ana"), at});
    // A file that does not read may hold evidence: it is not removed on a guess.
    makeDay(QDate(2024, 3, 1));
    writeFile(annotations.fileOf(QDate(2024, 3, 1)), QByteArray(2048, 'x'));
    config.keepArchiveDays = 2;
    runToEnd();
    EXPECT_EQ(daysLeft(), (QList<QDate>{QDate(2024, 3, 1), QDate(2024, 3, 9), today.addDays(-2),
                                        today.addDays(-1), today}));
    EXPECT_EQ(annotations.dayHold(QDate(2024, 3, 9)), AnnotationArchive::DayHold::Held);

    // A hold set after the plan was made keeps its day too.
    clock.advanceMs(24LL * 3600 * 1000);
    retention.TMRetentionTimer();
    EXPECT_EQ(retention.plannedRemovals(), 1); // 12 March
    annotations.setHold(QDate(2024, 3, 12), QStringLiteral("3"), {QStringLiteral("sam"), at});
    while (retention.TMStepTimer()) {
    }
    EXPECT_TRUE(daysLeft().contains(QDate(2024, 3, 12)));

    // Lifted: the next daily plan removes the day with its annotations.
    annotations.liftHold(QDate(2024, 3, 9), QStringLiteral("1"));
    clock.advanceMs(24LL * 3600 * 1000);
    runToEnd();
    EXPECT_FALSE(daysLeft().contains(QDate(2024, 3, 9)));
    EXPECT_FALSE(QFile::exists(annotations.fileOf(QDate(2024, 3, 9))));
    EXPECT_TRUE(daysLeft().contains(QDate(2024, 3, 1)));
    EXPECT_TRUE(daysLeft().contains(QDate(2024, 3, 12)));
}

} // namespace
