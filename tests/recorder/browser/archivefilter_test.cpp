#include "recorder/archive/archivepaths.h"
#include "recorder/archive/archiveschema.h"
#include "recorder/archive/callrecordwriter.h"
#include "recorder/archive/databaseconnections.h"
#include "recorder/archive/databaserepair.h"
#include "recorder/archive/dayarchive.h"
#include "recorder/base/eventlog.h"
#include "recorder/base/runningconfig.h"
#include "recorder/browser/archivedaypool.h"
#include "recorder/browser/archivefilter.h"
#include "shared/database.h"
#include "shared/formatdt.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

// Monday 11 March 2024 to Thursday 14 March.
const QDate kMon(2024, 3, 11);
const QDate kTue = kMon.addDays(1);
const QDate kWed = kMon.addDays(2);
const QDate kThu = kMon.addDays(3);
// The last date a QDate holds: a range to it must end, though the day after it is no date.
const QDate kLastDate = QDate::fromJulianDay(784354017364);

// A row of the fixture, stored in the day archive of `archiveDay` (its own date unless set).
struct Stored
{
    const char* id;
    QDate day;
    QTime time;
    const char* extension;
    const char* number;
    const char* trunk;
    const char* kind;
    bool voice;
    QDate archiveDay = {};
};

const std::vector<Stored>& storedRows()
{
    static const std::vector<Stored> rows = {
        {"m1", kMon, QTime(9, 59, 59), "105", "222111", "T1", "1", true},
        {"m2", kMon, QTime(10, 0, 0), "201", "0744222111", "T2", "2", true},
        {"m3", kMon, QTime(23, 59, 59), "105", "", "", "0", false},
        {"t1", kTue, QTime(0, 0, 0), "105", "0212345678", "T1", "3", true},
        {"t2", kTue, QTime(12, 0, 0), "L7", "", "", "7", true},
        // A call that took the start of a recording of the day before stays in the archive
        // where it was found.
        {"tx", kMon, QTime(11, 0, 0), "201", "0733000000", "T2", "1", true, kTue},
        {"w1", kWed, QTime(9, 0, 0), "201", "0722999", "T1", "1", true},
        {"w2", kWed, QTime(9, 0, 1), "105", "", "", "6", true},
        {"h1", kThu, QTime(8, 0, 0), "105", "222111", "T1", "2", true},
    };
    return rows;
}

// Day archives written by the recorder's one writer of call records.
class ArchiveFilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const Stored& s : storedRows())
            store(s);
    }

    static CallRecordRow rowOf(const Stored& s)
    {
        CallRecordRow row;
        row.c1 = s.day;
        row.c2 = s.time;
        row.c3 = QString::fromUtf8(s.extension);
        row.c4 = QString::fromUtf8(s.number);
        row.c5 = QString::fromUtf8(s.trunk);
        row.c8 = QString::fromUtf8(s.id); // names the row in the result
        row.c10 = QString::fromUtf8(s.kind);
        row.c11 = s.voice;
        row.cnp = FormatDT::compactDate(s.day) + s.time.toString(QStringLiteral("HHmmss")) +
                  QString::fromUtf8(s.id);
        return row;
    }
    void store(const Stored& s)
    {
        writer.putInDayArchive(s.archiveDay.isValid() ? s.archiveDay : s.day, rowOf(s));
        writer.finish();
    }

    // Day archives of `count` days from `first`, day d with rowsPerDay(d) rows (none: no
    // archive), one batch each, as the recorder stores a burst.
    void storeDays(const QDate& first, int count, const std::function<int(int)>& rowsPerDay)
    {
        for (int d = 0; d < count; ++d) {
            const QDate day = first.addDays(d);
            if (rowsPerDay(d) == 0)
                continue;
            writer.beginBatch();
            for (int n = 0; n < rowsPerDay(d); ++n) {
                writer.beginItem();
                CallRecordRow row;
                row.c1 = day;
                row.c2 = QTime(0, 0).addSecs(n * 7);
                row.c3 = QString::number(100 + n % 9);
                // Empty, short and long texts, and both flags.
                row.c4 = n % 3 == 0 ? QString() : QStringLiteral("07%1").arg(n * 7919);
                row.c8 = QStringLiteral("d%1n%2").arg(d).arg(n);
                row.c9 = QString(n % 50, u'ă');
                row.c10 = QString::number(n % 4);
                row.c11 = n % 2 == 0;
                row.cnp =
                    FormatDT::compactDate(day) + QStringLiteral("%1").arg(n, 6, 10, QChar(u'0'));
                writer.putInDayArchive(day, row);
                writer.finish();
            }
            ASSERT_TRUE(writer.endBatch().empty());
        }
    }
    // The call records of a day archive, each value as stored, in the order of the file.
    std::vector<QVariantList> dayRows(const QDate& day)
    {
        const ArchivePaths::ArchiveFile archive = paths.callArchive(day);
        Database db(QStringLiteral("check"), TestProgramFolder::key());
        db.open(archive.file, Database::OpenMode::ExistingOnly);
        return db.select(QStringLiteral("SELECT ") +
                         CallRecordRow::columns().join(QStringLiteral(", ")) +
                         QStringLiteral(" FROM ") + quoteIdentifier(archive.table));
    }
    std::vector<QVariantList> resultRows()
    {
        return connections.raport.select(QStringLiteral("SELECT ") +
                                         CallRecordRow::columns().join(QStringLiteral(", ")) +
                                         QStringLiteral(" FROM MEMORY.\"Temp\" ORDER BY rowid"));
    }

    // The ids (C8) of the result's rows, sorted.
    QStringList result()
    {
        QStringList ids;
        for (const QVariantList& row : connections.raport.select(
                 QStringLiteral("SELECT C8 FROM MEMORY.\"Temp\" ORDER BY C8")))
            ids << row.at(0).toString();
        return ids;
    }
    QStringList run(const FilterCriteria& criteria)
    {
        EXPECT_TRUE(filter.start(criteria, false));
        filter.runToEnd();
        EXPECT_FALSE(filter.isRunning());
        return result();
    }
    static FilterCriteria range(const QDate& s, const QDate& e)
    {
        FilterCriteria c;
        c.S = s;
        c.E = e;
        return c;
    }

    TestProgramFolder folder;
    ManualClock clock{QDateTime(QDate(2024, 3, 14), QTime(10, 0))};
    DatabaseConnections connections{TestProgramFolder::key()};
    ArchivePaths paths{folder.path() + QStringLiteral("Records/")};
    EventLog events{clock};
    DatabaseRepair repair{clock, events};
    RunningConfig config;
    CallRecordWriter writer{connections, paths, repair, config};
    ArchiveFilter filter{connections.raport, paths, events, clock};
};

QStringList ids(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* id : list)
        out << QString::fromUtf8(id);
    out.sort();
    return out;
}

TEST_F(ArchiveFilterTest, CollectsTheRowsTheCriteriaDescribe)
{
    struct Case
    {
        const char* name;
        std::function<void(FilterCriteria&)> set;
        QStringList expected;
    };
    const auto days = [](QDate s, QDate e) {
        return [=](FilterCriteria& c) {
            c.S = s;
            c.E = e;
        };
    };
    const std::vector<Case> cases = {
        // The default times are no bound: every row of the day's archive whose date is the day.
        {"same day, default times", days(kTue, kTue), ids({"t1", "t2"})},
        {"same day, from and to a time",
         [](FilterCriteria& c) {
             c.S = c.E = kMon;
             c.T1 = QTime(10, 0, 0);
             c.T2 = QTime(23, 0, 0);
         },
         ids({"m2"})},
        {"Monday 10:00 to Wednesday 09:00",
         [](FilterCriteria& c) {
             c.S = kMon;
             c.E = kWed;
             c.T1 = QTime(10, 0, 0);
             c.T2 = QTime(9, 0, 0);
         },
         ids({"m2", "m3", "t1", "t2", "tx", "w1"})},
        {"start after end", days(kWed, kMon), {}},
        {"days without archive around the range", days(kMon.addDays(-1), kThu.addDays(1)),
         ids({"m1", "m2", "m3", "t1", "t2", "tx", "w1", "w2", "h1"})},
        {"extension",
         [](FilterCriteria& c) {
             c.S = kMon;
             c.E = kThu;
             c.extension = QStringLiteral("105");
         },
         ids({"m1", "m3", "t1", "w2", "h1"})},
        {"extension used exactly as typed",
         [](FilterCriteria& c) {
             c.S = kMon;
             c.E = kThu;
             c.extension = QStringLiteral("105 ");
         },
         {}},
        {"extension text is a value, never query text",
         [](FilterCriteria& c) {
             c.S = kMon;
             c.E = kThu;
             c.extension = QStringLiteral("105' OR '1'='1");
         },
         {}},
        // "2221" begins 222111 and stands in the middle of 0744222111.
        {"number anywhere inside the stored number",
         [](FilterCriteria& c) {
             c.S = kMon;
             c.E = kThu;
             c.number = QStringLiteral("2221");
         },
         ids({"m1", "m2", "h1"})},
        // "7_2" and "2%1" would find 0722999 and 222111 as patterns.
        {"\"_\" in the number is a character, not a wildcard",
         [](FilterCriteria& c) {
             c.S = kMon;
             c.E = kThu;
             c.number = QStringLiteral("7_2");
         },
         {}},
        {"\"%\" in the number is a character, not a wildcard",
         [](FilterCriteria& c) {
             c.S = kMon;
             c.E = kThu;
             c.number = QStringLiteral("2%1");
         },
         {}},
        // No archive is reported damaged for it (checked after every case).
        {"a number longer than any pattern finds nothing and fails nothing",
         [](FilterCriteria& c) {
             c.S = kMon;
             c.E = kThu;
             c.number = QString(30000, u'2');
         },
         {}},
        {"trunk",
         [](FilterCriteria& c) {
             c.S = kMon;
             c.E = kThu;
             c.trunk = QStringLiteral("T2");
         },
         ids({"m2", "tx"})},
        {"only \"Mesaje\": the recordings without call data",
         [](FilterCriteria& c) {
             c.S = kMon;
             c.E = kThu;
             c.incoming = c.outgoing = c.internal = false;
             c.voiceRecordings = c.soundRecordings = false;
         },
         ids({"m3", "t2", "w2"})},
        {"only \"Inregistrari apeluri\": the rows with the voice flag",
         [](FilterCriteria& c) {
             c.S = kMon;
             c.E = kThu;
             c.incoming = c.outgoing = c.internal = c.messages = false;
             c.soundRecordings = false;
         },
         ids({"m1", "m2", "t1", "t2", "tx", "w1", "w2", "h1"})},
        {"incoming calls and recorder-line recordings: both conditions hold",
         [](FilterCriteria& c) {
             c.S = kMon;
             c.E = kThu;
             c.outgoing = c.internal = c.messages = false;
             c.voiceRecordings = false;
         },
         {}},
        {"all six boxes off: no kind condition",
         [](FilterCriteria& c) {
             c.S = kMon;
             c.E = kThu;
             c.incoming = c.outgoing = c.internal = c.messages = false;
             c.voiceRecordings = c.soundRecordings = false;
         },
         ids({"m1", "m2", "m3", "t1", "t2", "tx", "w1", "w2", "h1"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilterCriteria criteria;
        c.set(criteria);
        EXPECT_EQ(run(criteria), c.expected);
        EXPECT_EQ(filter.daysDone(), filter.daysTotal());
        EXPECT_TRUE(filter.skippedArchives().isEmpty());
    }
    EXPECT_TRUE(events.lines().isEmpty());
}

// A day archive made before the day archives had indexes, searched before and after the
// writer opened it (and gave it its indexes): the filter finds the same rows, in the same
// order, whichever index a search can take.
TEST_F(ArchiveFilterTest, AnOldDayArchiveIsSearchedTheSameOnceItHasItsIndexes)
{
    const QDate day(2024, 3, 20);
    const ArchivePaths::ArchiveFile archive = paths.callArchive(day);
    {
        QDir().mkpath(QFileInfo(archive.file).absolutePath());
        Database old(QStringLiteral("old"), TestProgramFolder::key());
        old.open(archive.file, Database::OpenMode::CreateIfMissing);
        old.createTable(archive.table, ArchiveSchema::callRecord());
        Transaction t(old);
        // Rows out of time order and rows sharing a time, as merges and late recordings
        // leave them.
        for (int n = 0; n < 400; ++n)
            old.exec(QStringLiteral("INSERT INTO ") + quoteIdentifier(archive.table) +
                         QStringLiteral(" (C1, C2, C3, C4, C5, C8, C10, C11, CNP) VALUES "
                                        "(?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {day, QTime(0, 0).addSecs((n * 613) % 86400 / 60 * 60),
                      QString::number(100 + n % 5), QStringLiteral("07%1").arg(n * 31 % 1000),
                      QStringLiteral("T%1").arg(n % 3), QStringLiteral("o%1").arg(n),
                      QString::number(n % 4), n % 2 == 0, QStringLiteral("K%1").arg(n)});
        t.commit();
    }
    const auto criteria = [&](const std::function<void(FilterCriteria&)>& set) {
        FilterCriteria c = range(day, day);
        set(c);
        return c;
    };
    const std::vector<std::pair<const char*, FilterCriteria>> searches = {
        {"the whole day", criteria([](FilterCriteria&) {})},
        {"a stretch of the day", criteria([](FilterCriteria& c) {
             c.T1 = QTime(6, 0);
             c.T2 = QTime(9, 30);
         })},
        {"an extension", criteria([](FilterCriteria& c) { c.extension = QStringLiteral("103"); })},
        {"an extension in a stretch", criteria([](FilterCriteria& c) {
             c.extension = QStringLiteral("101");
             c.T1 = QTime(12, 0);
         })},
        {"a trunk", criteria([](FilterCriteria& c) { c.trunk = QStringLiteral("T2"); })},
        {"a number fragment and a kind", criteria([](FilterCriteria& c) {
             c.number = QStringLiteral("9");
             c.incoming = false;
         })},
        {"the days around it", range(day.addDays(-1), day.addDays(1))},
    };
    std::vector<std::vector<QVariantList>> before;
    for (const auto& [name, c] : searches) {
        run(c);
        before.push_back(resultRows());
        ASSERT_FALSE(before.back().empty()) << name;
    }

    DayArchive::openForWriting(connections.log1, archive.file, archive.table,
                               ArchiveSchema::callRecord());
    connections.log1.close();
    Database check(QStringLiteral("check"), TestProgramFolder::key());
    check.open(archive.file, Database::OpenMode::ExistingOnly);
    ASSERT_EQ(check
                  .selectValue(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = "
                                              "'index' AND tbl_name = ?"),
                               {archive.table})
                  ->toInt(),
              int(ArchiveSchema::callArchiveIndexes().size()));
    check.close();
    for (size_t i = 0; i < searches.size(); ++i) {
        SCOPED_TRACE(searches[i].first);
        run(searches[i].second);
        EXPECT_EQ(resultRows(), before[i]);
    }
}

TEST_F(ArchiveFilterTest, ResultTableExistsAfterEveryRunAndReplacesTheLastOne)
{
    run(range(kMon, kThu));
    EXPECT_EQ(filter.resultCount(), qint64(storedRows().size()));
    // Nothing in the range, and a range backwards: an empty "Temp", the old rows gone.
    ASSERT_TRUE(kLastDate.isValid());
    ASSERT_FALSE(kLastDate.addDays(1).isValid());
    for (const auto& [s, e] : {std::pair{QDate(2020, 1, 1), QDate(2020, 1, 3)},
                               std::pair{kThu, kMon}, std::pair{QDate(), QDate()}}) {
        SCOPED_TRACE(qPrintable(s.toString() + u' ' + e.toString()));
        EXPECT_EQ(run(range(s, e)), QStringList());
        EXPECT_TRUE(
            connections.raport.tableExists(QStringLiteral("Temp"), QStringLiteral("MEMORY")));
    }
    EXPECT_EQ(filter.daysTotal(), 0);
    filter.discard();
    EXPECT_FALSE(connections.raport.tableExists(QStringLiteral("Temp"), QStringLiteral("MEMORY")));
    EXPECT_EQ(filter.resultCount(), 0);
}

TEST_F(ArchiveFilterTest, DamagedArchiveIsSkippedAndNamedTheOthersAreKept)
{
    // Tuesday's archive holds thousands of rows and is damaged in the middle, so that the
    // damage shows only while its rows are being copied; Wednesday's file is no database at
    // all; Thursday's has no table of its day (no event: it has no rows).
    writer.beginBatch();
    for (int n = 0; n < 3000; ++n) {
        writer.beginItem();
        CallRecordRow row = rowOf(storedRows()[3]);
        row.c2 = QTime(0, 0).addSecs(n * 20);
        row.c8 = QStringLiteral("bulk");
        row.cnp = QStringLiteral("bulk%1").arg(n);
        writer.putInDayArchive(kTue, row);
        writer.finish();
    }
    ASSERT_TRUE(writer.endBatch().empty());
    const QString tue = paths.callArchive(kTue).file;
    const QString wed = paths.callArchive(kWed).file;
    const QString thu = paths.callArchive(kThu).file;
    {
        QFile file(tue);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_GT(file.size(), 200 * 1024);
        ASSERT_TRUE(file.seek(file.size() / 2 / 1024 * 1024));
        file.write(QByteArray(4096, '\xA5'));
    }
    {
        QFile file(wed);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(8192, 'x'));
    }
    ASSERT_TRUE(QFile::remove(thu));
    {
        Database other(QStringLiteral("other"), TestProgramFolder::key());
        other.open(thu, Database::OpenMode::CreateIfMissing);
        other.exec(QStringLiteral("CREATE TABLE Other (a)"));
    }
    const QByteArray tueBefore = [&] {
        QFile f(tue);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    EXPECT_EQ(run(range(kMon, kThu)), ids({"m1", "m2", "m3"}));
    EXPECT_EQ(filter.skippedArchives(), (QStringList{tue, wed}));
    ASSERT_EQ(events.lines().size(), 2);
    EXPECT_TRUE(events.lines().at(0).contains(tue));
    EXPECT_TRUE(events.lines().at(1).contains(wed));
    EXPECT_EQ(filter.daysDone(), 4);
    // A reader changes nothing, not even a damaged file.
    QFile after(tue);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), tueBefore);
}

TEST_F(ArchiveFilterTest, ArchiveAnotherConnectionIsReadingIsReadAllTheSame)
{
    // Another connection in the middle of a read of Monday's archive: the day cannot be
    // locked alone and is read shared.
    Database reader(QStringLiteral("reader"), TestProgramFolder::key());
    reader.open(paths.callArchive(kMon).file, Database::OpenMode::ExistingOnly);
    Statement reading(reader, QStringLiteral("SELECT CNP FROM Rec_20240311"));
    ASSERT_TRUE(reading.step());

    EXPECT_EQ(run(range(kMon, kTue)), ids({"m1", "m2", "m3", "t1", "t2", "tx"}));
    EXPECT_TRUE(filter.skippedArchives().isEmpty());
    EXPECT_TRUE(events.lines().isEmpty());
    EXPECT_TRUE(reading.step());
}

TEST_F(ArchiveFilterTest, RunsInStepsWithProgressAndCancelKeepsTheRowsSoFar)
{
    QSignalSpy progress(&filter, &ArchiveFilter::progress);
    QSignalSpy finished(&filter, &ArchiveFilter::finished);
    ASSERT_TRUE(filter.start(range(kMon, kThu), false));
    EXPECT_EQ(filter.daysTotal(), 4);
    EXPECT_TRUE(filter.step());
    EXPECT_EQ(filter.daysDone(), 1);
    EXPECT_EQ(result(), ids({"m1", "m2", "m3"}));
    EXPECT_TRUE(filter.step());
    filter.cancel();
    EXPECT_FALSE(filter.isRunning());
    EXPECT_TRUE(filter.wasCancelled());
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0), QVariant(true));
    EXPECT_FALSE(filter.step());
    EXPECT_EQ(result(), ids({"m1", "m2", "m3", "t1", "t2", "tx"}));
    EXPECT_EQ(progress.last(), (QVariantList{qint64(2), qint64(4)}));

    // Run by its timer, it ends by itself.
    ASSERT_TRUE(filter.start(range(kMon, kThu)));
    EXPECT_TRUE(finished.wait(5000));
    EXPECT_FALSE(filter.wasCancelled());
    EXPECT_EQ(result().size(), qsizetype(storedRows().size()));
}

TEST_F(ArchiveFilterTest, HugeRangeCostsOnlyTheDaysThatHaveArchives)
{
    // Stray folders that are no year of the archive change nothing.
    QDir().mkpath(paths.recordsFolder() + QStringLiteral("Year_abc"));
    QDir().mkpath(paths.recordsFolder() + QStringLiteral("Year_02024"));
    QDir().mkpath(paths.recordsFolder() + QStringLiteral("Year_0"));
    ASSERT_TRUE(kLastDate.isValid());
    ASSERT_FALSE(kLastDate.addDays(1).isValid());
    for (const auto& [s, e] : {std::pair{QDate(1, 1, 1), QDate(9999, 12, 31)},
                               std::pair{QDate(-4000000, 1, 1), QDate(4000000, 12, 31)},
                               std::pair{QDate(2024, 3, 1), kLastDate}}) {
        SCOPED_TRACE(qPrintable(s.toString() + u' ' + e.toString()));
        ASSERT_TRUE(filter.start(range(s, e), false));
        int steps = 0;
        while (filter.step())
            ++steps;
        // Four days with archives, the look at March's days and at the other months.
        EXPECT_LE(steps, 6);
        EXPECT_EQ(filter.daysDone(), filter.daysTotal());
        EXPECT_EQ(result().size(), qsizetype(storedRows().size()));
    }
}

TEST_F(ArchiveFilterTest, ManyDaysArriveWholeInDayOrderValueForValue)
{
    // More days than are read at once, with as many rows as fill one insert statement, one
    // row less and one more; every tenth day has no archive and one day archive is damaged
    // while the days around it are being read.
    const QDate first(2024, 5, 1);
    const int days = 3 * ArchiveFilter::kDaysInFlight + 5;
    const int per = ArchiveFilter::kRowsPerInsert;
    const std::vector<int> sizes = {1, per - 1, per, per + 1, 2 * per, 2 * per + 1, 3};
    const auto rowsPerDay = [&](int d) {
        return d % 10 == 9 ? 0 : sizes[size_t(d) % sizes.size()];
    };
    storeDays(first, days, rowsPerDay);
    const QDate damaged = first.addDays(17);
    std::vector<QVariantList> expected;
    for (int d = 0; d < days; ++d) {
        const QDate day = first.addDays(d);
        if (rowsPerDay(d) == 0 || day == damaged)
            continue;
        const std::vector<QVariantList> rows = dayRows(day);
        ASSERT_EQ(rows.size(), size_t(rowsPerDay(d)));
        expected.insert(expected.end(), rows.begin(), rows.end());
    }
    {
        QFile file(paths.callArchive(damaged).file);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(8192, 'x'));
    }

    run(range(first, first.addDays(days - 1)));
    EXPECT_EQ(filter.daysDone(), days);
    EXPECT_EQ(filter.skippedArchives(), QStringList{paths.callArchive(damaged).file});
    ASSERT_EQ(events.lines().size(), 1);
    const std::vector<QVariantList> result = resultRows();
    ASSERT_EQ(result.size(), expected.size());
    for (size_t i = 0; i < result.size(); ++i) {
        SCOPED_TRACE(
            qPrintable(QStringLiteral("row %1, %2").arg(i).arg(expected[i].at(7).toString())));
        ASSERT_EQ(result[i], expected[i]);
    }
}

TEST_F(ArchiveFilterTest, CancelWhileDaysAreReadKeepsTheDaysMergedAndNoneReachesTheNextRun)
{
    const QDate first(2024, 5, 1);
    const int days = 3 * ArchiveFilter::kDaysInFlight;
    const int rowsPerDay = 20;
    storeDays(first, days, [&](int) { return rowsPerDay; });
    const FilterCriteria all = range(first, first.addDays(days - 1));

    // Stopped by hand while the next days are read: only the days merged stay.
    ASSERT_TRUE(filter.start(all, false));
    ASSERT_TRUE(filter.step());
    ASSERT_TRUE(filter.step());
    filter.cancel();
    EXPECT_EQ(filter.daysDone(), 2);
    EXPECT_EQ(filter.resultCount(), 2 * rowsPerDay);

    // Stopped from the progress of the timer's run: the rows are those of the days done.
    QSignalSpy progress(&filter, &ArchiveFilter::progress);
    QSignalSpy finished(&filter, &ArchiveFilter::finished);
    QObject::connect(&filter, &ArchiveFilter::progress, &filter, [&](qint64 done, qint64) {
        if (done > 0)
            filter.cancel();
    });
    ASSERT_TRUE(filter.start(all));
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_TRUE(filter.wasCancelled());
    EXPECT_GT(filter.daysDone(), 0);
    EXPECT_EQ(filter.resultCount(), filter.daysDone() * rowsPerDay);
    filter.disconnect(&filter);

    // What the workers were reading when the runs stopped is in no later run.
    FilterCriteria one = all;
    one.extension = QStringLiteral("103");
    run(one);
    EXPECT_EQ(filter.resultCount(), qint64(days * 2));
    EXPECT_TRUE(filter.skippedArchives().isEmpty());

    // A filter destroyed while its days are read leaves the rows it merged.
    {
        ArchiveFilter other(connections.raport, paths, events, clock);
        ASSERT_TRUE(other.start(all, false));
        ASSERT_TRUE(other.step());
    }
    EXPECT_EQ(filter.resultCount(), rowsPerDay);
    EXPECT_TRUE(events.lines().isEmpty());
}

TEST_F(ArchiveFilterTest, DayPoolHandsBackEachDayInTheCallersOrderWithAndWithoutWorkers)
{
    {
        QFile file(paths.callArchive(kWed).file);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(8192, 'x'));
    }
    DayQuery query{QStringLiteral("SELECT C8 FROM day.%1 WHERE C3 = ?"), {QStringLiteral("105")}};
    struct Expected
    {
        QDate day;
        bool failed;
        qsizetype rows;
    };
    const std::vector<Expected> expected = {
        {kThu, false, 1}, {kMon, false, 2}, {kWed, true, 0}, {kTue, false, 1}};
    // No workers: the days are read by take(), on the caller's thread.
    for (const int workers : {0, 3}) {
        SCOPED_TRACE(workers);
        ArchiveDayPool pool(TestProgramFolder::key(), workers);
        EXPECT_EQ(pool.workers(), workers);
        // A day of a cancelled run reaches no later run, though it has the same number.
        pool.begin(query);
        pool.submit(1, paths.callArchive(kWed));
        pool.cancel();
        pool.begin(query);
        quint64 number = 0;
        for (const Expected& e : expected)
            pool.submit(++number, paths.callArchive(e.day));
        number = 0;
        for (const Expected& e : expected) {
            SCOPED_TRACE(qPrintable(e.day.toString()));
            const DayResult result = pool.take(++number);
            EXPECT_EQ(result.file, paths.callArchive(e.day).file);
            EXPECT_EQ(result.failed, e.failed);
            EXPECT_EQ(result.rows.rowCount(), e.rows);
        }
    }
}

} // namespace
