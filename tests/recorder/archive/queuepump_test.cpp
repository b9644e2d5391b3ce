// The queue pump: order and pace of its ticks, call-detail lines in batches (one commit per
// tick, a failing line or commit kept alone or with the lines it undid), lines and recordings
// kept and tried again, and the lines kept across a restart.
#include "recorder/archive/archivepaths.h"
#include "recorder/archive/archiveschema.h"
#include "recorder/archive/calllineconsumer.h"
#include "recorder/archive/callmatcher.h"
#include "recorder/archive/callrecordwriter.h"
#include "recorder/archive/databaseconnections.h"
#include "recorder/archive/dayarchive.h"
#include "recorder/archive/handoffqueues.h"
#include "recorder/archive/pendingcalllines.h"
#include "recorder/archive/queuepump.h"
#include "recorder/archive/recordingingestion.h"
#include "recorder/audio/lines/linefiles.h"
#include "recorder/core/recordercore.h"
#include "recorder/intake/callintake.h"
#include "shared/database.h"
#include "tests/support/linewaves.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>

namespace {

struct NoCall : CallMatcher
{
    CallMatch cautaapel(const QString&, const QString&, const QString&, const QString&,
                        const QString&) override
    {
        return {};
    }
};

// A call intake that notes the lines it is given, takes `workMs` of the manual clock for each,
// and fails while `failing` is set (handing back a record id at the first try, as a new call
// does).
struct ScriptedIntake : CallLineConsumer
{
    explicit ScriptedIntake(ManualClock& c) : clock(c) {}
    Outcome adaugaapel(const QString& line, QString& recordId) override
    {
        lines << line;
        recordIds << recordId;
        clock.advanceMs(workMs);
        if (recordId.isEmpty())
            recordId = QStringLiteral("K") + line;
        return failing ? Outcome::TryAgain : Outcome::Done;
    }
    std::optional<QDate> archiveDayOf(const QString&) const override { return std::nullopt; }
    ManualClock& clock;
    qint64 workMs = 0;
    bool failing = false;
    QStringList lines;
    QStringList recordIds;
};

class QueuePumpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createMainDatabase(true);
        QString error;
        ASSERT_TRUE(core.FormCreate(&error)) << qPrintable(error);
        core.TextMesaje[17] = QStringLiteral("not stored");
        writer = std::make_unique<CallRecordWriter>(core.connections(), core.paths(), core.repair(),
                                                    core.config());
        ingestion = std::make_unique<RecordingIngestion>(core.archiveContext(), matcher, *writer);
        pump = makePump();
    }

    std::unique_ptr<QueuePump> makePump()
    {
        return std::make_unique<QueuePump>(clock, core.ids(), core.folders().MessagesFolder, queues,
                                           intake, *ingestion);
    }

    // A hand-off of line 1 in the drop folder; returns the message file's name.
    QString handOff(const QString& code)
    {
        const QString drop = core.folders().MessagesFolder;
        const QString audioName = LineFiles::audioFileName(1, code);
        QFile a(drop + audioName);
        EXPECT_TRUE(a.open(QIODevice::WriteOnly));
        a.write(lineWaveImage("line-audio"));
        LineFiles::RecordingMessage m{QDate(2024, 3, 14),
                                      QTime(10, 0, 5),
                                      QStringLiteral("001"),
                                      QStringLiteral("00:00:12"),
                                      0,
                                      audioName,
                                      {}};
        const QString name = LineFiles::messageFileName(1, code);
        QFile f(drop + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(m.toBytes());
        return name;
    }
    bool waiting(const QString& messageFile) const
    {
        return QFile::exists(core.folders().MessagesFolder + messageFile);
    }
    static QStringList numbered(int count, const char* prefix = "L")
    {
        QStringList lines;
        for (int i = 1; i <= count; ++i)
            lines << QString::fromLatin1(prefix) + QString::number(i);
        return lines;
    }
    QString pendingFile() const
    {
        return core.folders().MessagesFolder + QueuePump::kPendingLinesFile;
    }

    TestProgramFolder folder;
    ManualClock clock{QDateTime(QDate(2024, 3, 14), QTime(10, 1, 0))};
    RecorderCore core{clock, folder.path()};
    HandOffQueues queues;
    NoCall matcher;
    ScriptedIntake intake{clock};
    std::unique_ptr<CallRecordWriter> writer;
    std::unique_ptr<RecordingIngestion> ingestion;
    std::unique_ptr<QueuePump> pump;
};

TEST_F(QueuePumpTest, LinesGoBeforeRecordingsAndWakeAnIdlePumpWithinASecond)
{
    pump->enable();
    EXPECT_EQ(pump->period(), QueuePump::kFirstPeriodMs);
    pump->TMVerificaTimer();
    ASSERT_EQ(pump->period(), QueuePump::kIdlePeriodMs) << "nothing waits";

    const QString msg = handOff(QStringLiteral("1"));
    queues.queueRecording(msg);
    EXPECT_EQ(pump->period(), QueuePump::kBusyPeriodMs) << "a recording is taken within 100 ms";
    queues.queueCallLines({QStringLiteral("^C_SMDR first")});
    EXPECT_EQ(pump->period(), QueuePump::kBusyPeriodMs) << "a busy pump is not slowed down";

    pump->TMVerificaTimer();
    EXPECT_EQ(intake.lines, QStringList{QStringLiteral("^C_SMDR first")});
    EXPECT_TRUE(waiting(msg)) << "the line went first";
    pump->TMVerificaTimer();
    EXPECT_FALSE(waiting(msg));
    pump->TMVerificaTimer();
    ASSERT_EQ(pump->period(), QueuePump::kIdlePeriodMs);

    queues.queueCallLines({QStringLiteral("^C_SMDR second")});
    EXPECT_EQ(pump->period(), QueuePump::kCallLinePeriodMs) << "an idle pump wakes within 1 s";
}

TEST_F(QueuePumpTest, ABurstIsTakenInOrderInBatchesWithinTheTickBudget)
{
    intake.workMs = 10;
    const QStringList burst = numbered(12);
    queues.queueCallLines(burst);
    std::vector<qsizetype> perTick;
    while (!pump->pendingCallLines().isEmpty()) {
        const qsizetype before = intake.lines.size();
        pump->TMVerificaTimer();
        perTick.push_back(intake.lines.size() - before);
        ASSERT_LT(perTick.size(), 10u);
    }
    // 50 ms of budget, 10 ms a line.
    EXPECT_EQ(perTick, (std::vector<qsizetype>{5, 5, 2}));
    EXPECT_EQ(intake.lines, burst);
    EXPECT_EQ(pump->period(), QueuePump::kBusyPeriodMs);
}

TEST_F(QueuePumpTest, ARecordingWaitingBehindABurstIsStoredEveryFifthTick)
{
    intake.workMs = 10;
    queues.queueCallLines(numbered(200));
    const QString first = handOff(QStringLiteral("1"));
    const QString second = handOff(QStringLiteral("2"));
    queues.queueRecording(first);
    queues.queueRecording(second);
    for (int tick = 1; tick <= 4; ++tick) {
        pump->TMVerificaTimer();
        ASSERT_TRUE(waiting(first)) << "tick " << tick;
    }
    pump->TMVerificaTimer();
    EXPECT_FALSE(waiting(first)) << "the fifth tick stores a recording";
    EXPECT_TRUE(waiting(second));
    EXPECT_GT(intake.lines.size(), 20) << "and goes on with the lines";
    for (int tick = 6; tick <= 10; ++tick)
        pump->TMVerificaTimer();
    EXPECT_FALSE(waiting(second));
    EXPECT_EQ(intake.lines, numbered(200).mid(0, intake.lines.size())) << "order kept";
}

TEST_F(QueuePumpTest, ALineThatCannotBeStoredIsKeptOnDiskAndTriedAgainWithItsRecordId)
{
    pump->enable();
    intake.failing = true;
    queues.queueCallLines({QStringLiteral("A"), QStringLiteral("B")});
    pump->TMVerificaTimer();
    EXPECT_EQ(intake.lines, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    ASSERT_EQ(pump->pendingCallLines().size(), 2);
    EXPECT_TRUE(QFile::exists(pendingFile()));
    // The record ids were made when the lines were journaled, before the first try.
    const QStringList ids = intake.recordIds;
    for (const QString& id : ids)
        EXPECT_EQ(id.size(), 25) << qPrintable(id);

    // Tried again after 60 s, then 120 s later: each time with the record id of the first try.
    std::vector<qint64> triedAtMs;
    for (qint64 t = 0; t <= 200000; t += 10000) {
        const qsizetype before = intake.lines.size();
        pump->TMVerificaTimer();
        if (intake.lines.size() > before)
            triedAtMs.push_back(t);
        clock.advanceMs(10000);
    }
    EXPECT_EQ(triedAtMs, (std::vector<qint64>{60000, 180000}));
    EXPECT_EQ(intake.recordIds.mid(2), ids + ids);

    // A restart finds both (due at once, with their ids); stored, they leave the file.
    HandOffQueues nextQueues;
    ScriptedIntake nextIntake{clock};
    QueuePump next(clock, core.ids(), core.folders().MessagesFolder, nextQueues, nextIntake,
                   *ingestion);
    next.enable();
    EXPECT_EQ(next.pendingCallLines().size(), 2);
    next.TMVerificaTimer();
    EXPECT_EQ(nextIntake.lines, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(nextIntake.recordIds, ids);
    EXPECT_TRUE(next.pendingCallLines().isEmpty());
    PendingCallLines reread(pendingFile());
    EXPECT_EQ(reread.load(clock.now()), 0);
}

TEST_F(QueuePumpTest, LinesWaitingAtCloseAreTakenUpFirstAtTheNextStart)
{
    pump->enable();
    queues.queueCallLines(numbered(3, "old"));
    pump->saveWaitingCallLines();
    EXPECT_FALSE(queues.hasCallLines());
    // The pump stays stopped: a recording handed off by the close is not stored while the
    // databases close; the next start takes it up.
    EXPECT_FALSE(pump->isActive());
    pump->setPeriod(100);
    EXPECT_FALSE(pump->isActive());

    HandOffQueues nextQueues;
    ScriptedIntake nextIntake{clock};
    QueuePump next(clock, core.ids(), core.folders().MessagesFolder, nextQueues, nextIntake,
                   *ingestion);
    next.enable();
    // Each kept line has its record id already: a kill while it is being stored, before the
    // file says so, replays it under the same id, so it replaces its own row.
    QStringList keptIds;
    for (const auto& entry : next.pendingCallLines().entries())
        keptIds << entry.recordId;
    ASSERT_EQ(keptIds.size(), 3);
    for (const QString& id : keptIds)
        EXPECT_EQ(id.size(), 25) << qPrintable(id);
    const QString beforeTheTick = pendingFile() + QStringLiteral(".copy");
    ASSERT_TRUE(QFile::copy(pendingFile(), beforeTheTick));
    nextQueues.queueCallLines({QStringLiteral("new1")});
    next.TMVerificaTimer();
    EXPECT_EQ(nextIntake.lines, numbered(3, "old") << QStringLiteral("new1"));
    EXPECT_EQ(nextIntake.recordIds.mid(0, 3), keptIds);
    EXPECT_TRUE(next.pendingCallLines().isEmpty());

    // The kill: the file as it was before the tick, taken up by a third start.
    EXPECT_FALSE(QFile::exists(pendingFile())) << "nothing waits: the journal is gone";
    ASSERT_TRUE(QFile::rename(beforeTheTick, pendingFile()));
    HandOffQueues thirdQueues;
    ScriptedIntake thirdIntake{clock};
    QueuePump third(clock, core.ids(), core.folders().MessagesFolder, thirdQueues, thirdIntake,
                    *ingestion);
    third.enable();
    third.TMVerificaTimer();
    EXPECT_EQ(thirdIntake.recordIds, keptIds);
}

TEST_F(QueuePumpTest, ReceivedLinesAreOnDiskWithTheirRecordIdsBeforeTheQueueingReturns)
{
    // What a kill right after the socket read leaves: the file as it is now, no tick run.
    queues.queueCallLines(numbered(3));
    EXPECT_FALSE(queues.hasCallLines()) << "the queue only hands the lines over";
    PendingCallLines onDisk(pendingFile());
    ASSERT_EQ(onDisk.load(clock.now()), 3);
    QStringList lines;
    for (const auto& entry : onDisk.entries()) {
        lines << entry.line;
        EXPECT_EQ(entry.recordId.size(), 25) << "the id a replayed new call is stored under";
    }
    EXPECT_EQ(lines, numbered(3));
}

TEST_F(QueuePumpTest, TheFirstTickComesAtOnceOnlyWhenWorkWaits)
{
    const struct
    {
        const char* name;
        std::function<void()> leave; // what an earlier run left
        int firstPeriodMs;
    } cases[] = {
        {"nothing waits", [] {}, QueuePump::kFirstPeriodMs},
        {"kept call-detail lines",
         [&] {
             PendingCallLines kept(pendingFile());
             kept.add(QStringLiteral("^C_SMDR kept"), QStringLiteral("1"), 0, 0);
             kept.sync();
         },
         0},
        {"a recording in the drop folder", [&] { handOff(QStringLiteral("7")); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(core.folders().MessagesFolder).removeRecursively();
        QDir().mkpath(core.folders().MessagesFolder);
        c.leave();
        auto next = makePump();
        next->enable();
        EXPECT_TRUE(next->isActive());
        EXPECT_EQ(next->period(), c.firstPeriodMs);
    }
}

TEST_F(QueuePumpTest, AFailingRecordingIsTriedAgainWithADelayDoublingUpToAnHour)
{
    // The year folder of the day archive cannot be made: a file stands in its place.
    QDir().mkpath(core.folders().RecordsFolder);
    QFile blocker(core.folders().RecordsFolder + QStringLiteral("Year_2024"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString msg = handOff(QStringLiteral("1"));
    pump->enable();

    const auto failures = [&] {
        return core.events().lines().filter(QStringLiteral("not stored")).size();
    };
    std::vector<int> triedAtMinute;
    for (int minute = 0; minute <= 200; ++minute) {
        const qsizetype before = failures();
        pump->TMVerificaTimer();
        if (failures() > before)
            triedAtMinute.push_back(minute);
        clock.advanceMs(60000);
    }
    EXPECT_EQ(triedAtMinute, (std::vector<int>{0, 1, 3, 7, 15, 31, 63, 123, 183}));
    EXPECT_TRUE(waiting(msg));
}

// A recorder folder with the real call intake behind the pump: extension line 105 active.
struct CallBatchRecorder
{
    CallBatchRecorder()
    {
        folder.createMainDatabase(true);
        QString error;
        EXPECT_TRUE(core.FormCreate(&error)) << qPrintable(error);
        core.TextMesaje[7] = QStringLiteral("Iesire");
        core.config().lines[0] = {QStringLiteral("line1"), true, QStringLiteral("105"), 7};
        writer = std::make_unique<CallRecordWriter>(core.connections(), core.paths(), core.repair(),
                                                    core.config());
        intake = std::make_unique<CallIntake>(core.archiveContext(), *writer);
        ingestion = std::make_unique<RecordingIngestion>(core.archiveContext(), matcher, *writer);
        pump = std::make_unique<QueuePump>(clock, core.ids(), core.folders().MessagesFolder, queues,
                                           *intake, *ingestion);
    }

    // An outgoing call of extension 105 to `number`, 65 s long.
    static QString call(const char* date, const char* time, const char* number)
    {
        return QStringLiteral("^C_SMDR|1@|%1|2@|%2|3@|105|4@|%3|5@|65|6@||7@||8@||9@||10@||11@|1|"
                              "12@|T9|13@|")
            .arg(QString::fromLatin1(date), QString::fromLatin1(time), QString::fromLatin1(number));
    }

    ArchivePaths::ArchiveFile archive(const QDate& day) { return core.paths().callArchive(day); }

    // Runs `sql` (its table written "%1") on the day archive of `day`, created when missing.
    void onDayArchive(const QDate& day, const QString& sql, const QVariantList& values = {})
    {
        Database db(QStringLiteral("test"), TestProgramFolder::key());
        const auto a = archive(day);
        DayArchive::openForWriting(db, a.file, a.table, ArchiveSchema::callRecord());
        db.exec(QString(sql).replace(QStringLiteral("%1"), a.table), values);
    }

    // A recording of line 105 on 14 March, in "Records" and in its day archive.
    void storeRecording(const char* time, const char* recordingId)
    {
        const QString sql =
            QStringLiteral("INSERT INTO %1 (C1, C2, C3, C7, C9, C10, C11, C12, CNP) VALUES "
                           "('2024-03-14', ?, '105', '00:00:30', ?, '7', 1, '105', ?)");
        const QVariantList values{QString::fromLatin1(time), QString::fromLatin1(recordingId),
                                  QString(QStringLiteral("K") + QString::fromLatin1(recordingId))};
        core.connections().main.exec(sql.arg(QStringLiteral("\"Records\"")), values);
        onDayArchive(kDay, sql, values);
    }

    // C1 … C12 and CNP of the rows, in their stored order; none when the table is missing.
    std::vector<QVariantList> rows(Database& db, const QString& table)
    {
        return db.select(QStringLiteral("SELECT C1, C2, C3, C4, C5, C6, C7, C8, C9, C10, C11, C12, "
                                        "CNP FROM ") +
                         quoteIdentifier(table) + QStringLiteral(" ORDER BY rowid"));
    }
    std::vector<QVariantList> live()
    {
        return rows(core.connections().main, QStringLiteral("Records"));
    }
    std::vector<QVariantList> archived(const QDate& day)
    {
        Database db(QStringLiteral("check"), TestProgramFolder::key());
        const auto a = archive(day);
        if (!DayArchive::openForReading(db, a.file, a.table))
            return {};
        return rows(db, a.table);
    }
    // The numbers (C4) of the rows, a recording that no call was merged into giving "-".
    static QStringList numbers(const std::vector<QVariantList>& rows)
    {
        QStringList out;
        for (const QVariantList& row : rows)
            out << (row[3].toString().isEmpty() ? QStringLiteral("-") : row[3].toString());
        return out;
    }
    static QStringList ids(const std::vector<QVariantList>& rows)
    {
        QStringList out;
        for (const QVariantList& row : rows)
            out << row[12].toString();
        return out;
    }

    static inline const QDate kDay{2024, 3, 14};
    static inline const QDate kNextDay{2024, 3, 15};

    TestProgramFolder folder;
    ManualClock clock{QDateTime(QDate(2024, 3, 14), QTime(12, 0, 0))};
    RecorderCore core{clock, folder.path()};
    HandOffQueues queues;
    NoCall matcher;
    std::unique_ptr<CallRecordWriter> writer;
    std::unique_ptr<CallIntake> intake;
    std::unique_ptr<RecordingIngestion> ingestion;
    std::unique_ptr<QueuePump> pump;
};

TEST(CallBatchTest, ABatchStoresWhatTheLinesStoreOnePerTickAcrossTwoDays)
{
    // The first line merges into R1; the second, in R1's window too, finds R1 taken by the
    // first and becomes a new call (the batch's search sees what it has not committed yet);
    // the third and fourth go to the next day's archive, which the third creates; the last
    // goes back to the first day and merges into R2.
    const QStringList lines = {CallBatchRecorder::call("2024-03-14", "10:00:20", "0701"),
                               CallBatchRecorder::call("2024-03-14", "10:00:40", "0703"),
                               CallBatchRecorder::call("2024-03-15", "08:00:00", "0702"),
                               CallBatchRecorder::call("2024-03-15", "08:00:30", "0704"),
                               CallBatchRecorder::call("2024-03-14", "10:30:00", "0705")};
    CallBatchRecorder batched;
    CallBatchRecorder onePerTick;
    for (CallBatchRecorder* r : {&batched, &onePerTick}) {
        r->storeRecording("10:00:05", "R1");
        r->storeRecording("10:30:10", "R2");
    }
    batched.queues.queueCallLines(lines);
    batched.pump->TMVerificaTimer();
    EXPECT_FALSE(batched.queues.hasCallLines()) << "one tick, one batch";
    EXPECT_TRUE(batched.pump->pendingCallLines().isEmpty());
    for (const QString& line : lines) {
        QString recordId;
        EXPECT_EQ(onePerTick.intake->adaugaapel(line, recordId), CallLineConsumer::Outcome::Done);
    }

    EXPECT_EQ(
        CallBatchRecorder::numbers(batched.archived(CallBatchRecorder::kDay)),
        (QStringList{QStringLiteral("0701"), QStringLiteral("0705"), QStringLiteral("0703")}));
    EXPECT_EQ(CallBatchRecorder::numbers(batched.archived(CallBatchRecorder::kNextDay)),
              (QStringList{QStringLiteral("0702"), QStringLiteral("0704")}));
    // The same rows, in the same order, as one line per tick; the record ids are made anew
    // in each folder, so they are compared between the tables of one folder.
    const auto withoutIds = [](const std::vector<QVariantList>& rows) {
        QStringList texts;
        for (QVariantList row : rows) {
            row.removeLast();
            QStringList columns;
            for (const QVariant& v : row)
                columns << v.toString();
            texts << columns.join(u'|');
        }
        return texts;
    };
    for (const QDate& day : {CallBatchRecorder::kDay, CallBatchRecorder::kNextDay}) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(withoutIds(batched.archived(day)), withoutIds(onePerTick.archived(day)));
    }
    EXPECT_EQ(withoutIds(batched.live()), withoutIds(onePerTick.live()));
    QStringList archivedIds = CallBatchRecorder::ids(batched.archived(CallBatchRecorder::kDay)) +
                              CallBatchRecorder::ids(batched.archived(CallBatchRecorder::kNextDay));
    QStringList liveIds = CallBatchRecorder::ids(batched.live());
    archivedIds.sort();
    liveIds.sort();
    EXPECT_EQ(archivedIds, liveIds);
    EXPECT_EQ(QSet<QString>(liveIds.begin(), liveIds.end()).size(), liveIds.size());
}

TEST(CallBatchTest, ALineThatFailsInABatchIsKeptAloneAndLeavesNothingBehind)
{
    const QString refuse =
        QStringLiteral("CREATE TRIGGER refuse BEFORE %2 ON %1 WHEN NEW.C4 = '0702' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const struct Case
    {
        const char* name;
        const char* date; // of the middle line
        const char* time;
        std::function<void(CallBatchRecorder&)> fail;
        std::function<void(CallBatchRecorder&)> heal;
        bool newCall;
    } cases[] = {
        {"its day archive's folder cannot be made (another day)", "2023-05-01", "10:20:00",
         [](CallBatchRecorder& r) {
             QDir().mkpath(r.core.folders().RecordsFolder);
             QFile blocker(r.core.folders().RecordsFolder + QStringLiteral("Year_2023"));
             ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
         },
         [](CallBatchRecorder& r) {
             ASSERT_TRUE(
                 QFile::remove(r.core.folders().RecordsFolder + QStringLiteral("Year_2023")));
         },
         true},
        {"its day archive refuses the new call (same archive)", "2024-03-14", "10:20:00",
         [&](CallBatchRecorder& r) {
             r.onDayArchive(CallBatchRecorder::kDay,
                            refuse.arg(QStringLiteral("%1"), QStringLiteral("INSERT")));
         },
         [](CallBatchRecorder& r) {
             r.onDayArchive(CallBatchRecorder::kDay, QStringLiteral("DROP TRIGGER refuse"));
         },
         true},
        {"its day archive refuses the merge into a recording", "2024-03-14", "10:00:20",
         [&](CallBatchRecorder& r) {
             r.onDayArchive(CallBatchRecorder::kDay,
                            refuse.arg(QStringLiteral("%1"), QStringLiteral("UPDATE")));
         },
         [](CallBatchRecorder& r) {
             r.onDayArchive(CallBatchRecorder::kDay, QStringLiteral("DROP TRIGGER refuse"));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallBatchRecorder r;
        r.storeRecording("10:00:05", "R1");
        c.fail(r);
        const QString middle = CallBatchRecorder::call(c.date, c.time, "0702");
        r.queues.queueCallLines({CallBatchRecorder::call("2024-03-14", "09:00:00", "0701"), middle,
                                 CallBatchRecorder::call("2024-03-14", "11:00:00", "0703")});
        r.pump->TMVerificaTimer();

        // The lines before and after it are stored; the recording has nothing of it, in either
        // table.
        const QStringList stored = {QStringLiteral("-"), QStringLiteral("0701"),
                                    QStringLiteral("0703")};
        EXPECT_EQ(CallBatchRecorder::numbers(r.archived(CallBatchRecorder::kDay)), stored);
        EXPECT_EQ(CallBatchRecorder::numbers(r.live()), stored);
        const auto kept = r.pump->pendingCallLines().entries();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].line, middle);
        // Every kept line has a record id before it is kept, so that a restart in the middle
        // of its retry cannot store it under a second one.
        EXPECT_EQ(kept[0].recordId.size(), 25);

        // Tried again once the archive takes it: stored once, under the id it kept.
        c.heal(r);
        r.clock.advanceMs(QueuePump::kRetryAfterMs);
        r.pump->TMVerificaTimer();
        EXPECT_TRUE(r.pump->pendingCallLines().isEmpty());
        const QDate day = QDate::fromString(QString::fromLatin1(c.date), Qt::ISODate);
        const auto dayRows = r.archived(day);
        const auto liveRows = r.live();
        ASSERT_EQ(liveRows.size(), c.newCall ? 4u : 3u);
        if (c.newCall) {
            ASSERT_FALSE(dayRows.empty());
            EXPECT_EQ(dayRows.back()[3].toString(), QStringLiteral("0702"));
            EXPECT_EQ(dayRows.back()[12].toString(), kept[0].recordId);
            EXPECT_EQ(liveRows.back()[12].toString(), kept[0].recordId);
        } else {
            EXPECT_EQ(CallBatchRecorder::numbers(dayRows).first(), QStringLiteral("0702"));
            EXPECT_EQ(CallBatchRecorder::numbers(liveRows).first(), QStringLiteral("0702"));
        }
    }
}

TEST(CallBatchTest, AnItemOfABatchKeepsItsWritesOnlyWhenItEndsWell)
{
    CallBatchRecorder r;
    enum class End
    {
        Kept,
        Failed,
        BrokeOff, // no finish(): its work threw
    };
    const End ends[] = {End::Kept, End::BrokeOff, End::Failed, End::Kept, End::BrokeOff};
    r.writer->beginBatch();
    for (int i = 0; i < 5; ++i) {
        r.writer->beginItem();
        CallRecordRow row;
        row.c1 = CallBatchRecorder::kDay;
        row.c2 = QTime(9, 0).addSecs(i);
        row.c4 = QStringLiteral("07%1").arg(i);
        row.cnp = QStringLiteral("2024031409000000000000%1").arg(i);
        r.writer->putInDayArchive(row.c1, row);
        r.writer->putLive(row);
        if (ends[i] != End::BrokeOff)
            r.writer->finish(ends[i] == End::Kept);
    }
    EXPECT_TRUE(r.writer->endBatch().empty());
    const QStringList kept = {QStringLiteral("070"), QStringLiteral("073")};
    EXPECT_EQ(CallBatchRecorder::numbers(r.archived(CallBatchRecorder::kDay)), kept);
    EXPECT_EQ(CallBatchRecorder::numbers(r.live()), kept);
    EXPECT_FALSE(r.core.connections().log1.isOpen()) << "closed when the batch ends";
}

TEST(CallBatchTest, AFailedCommitKeepsEveryLineItWouldHaveStored)
{
    const struct Case
    {
        const char* name;
        const char* connection; // whose commit fails (once)
        bool twoDays;
        bool linesKept;
    } cases[] = {
        {"the day archive's commit at the end of the batch", "CalvetraLog1", false, true},
        {"the day archive's commit when the batch moves to the next day", "CalvetraLog1", true,
         true},
        {"the commit of \"Records\" alone", "CalvetraDatabase", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallBatchRecorder r;
        r.storeRecording("10:00:05", "R1");
        int failures = 1;
        r.writer->setBeforeBatchCommit([&](Database& db) {
            if (db.connectionName() == QLatin1StringView(c.connection) && failures-- > 0)
                throw DatabaseError("disk I/O error (injected)", 10);
        });
        QStringList lines = {CallBatchRecorder::call("2024-03-14", "09:00:00", "0701"),
                             CallBatchRecorder::call("2024-03-14", "10:00:20", "0702"),
                             CallBatchRecorder::call("2024-03-14", "11:00:00", "0703")};
        if (c.twoDays)
            lines.insert(2, CallBatchRecorder::call("2024-03-15", "08:00:00", "0704"));
        r.queues.queueCallLines(lines);
        r.pump->TMVerificaTimer();

        const auto kept = r.pump->pendingCallLines().entries();
        if (!c.linesKept) {
            // "Records" is a window on the archive: its failure is passed over as ever.
            EXPECT_TRUE(kept.empty());
            EXPECT_EQ(CallBatchRecorder::numbers(r.archived(CallBatchRecorder::kDay)),
                      (QStringList{QStringLiteral("0702"), QStringLiteral("0701"),
                                   QStringLiteral("0703")}));
            EXPECT_EQ(CallBatchRecorder::numbers(r.live()), QStringList{QStringLiteral("-")});
            continue;
        }
        // Nothing of the batch is stored, and every line is kept, in order, new calls with the
        // record id they were written under.
        EXPECT_EQ(CallBatchRecorder::numbers(r.archived(CallBatchRecorder::kDay)),
                  QStringList{QStringLiteral("-")});
        EXPECT_TRUE(r.archived(CallBatchRecorder::kNextDay).empty());
        EXPECT_EQ(CallBatchRecorder::numbers(r.live()), QStringList{QStringLiteral("-")});
        ASSERT_EQ(kept.size(), static_cast<size_t>(lines.size()));
        QStringList keptIds;
        for (int i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(kept[static_cast<size_t>(i)].line, lines[i]);
            if (!kept[static_cast<size_t>(i)].recordId.isEmpty())
                keptIds << kept[static_cast<size_t>(i)].recordId;
        }

        // Tried again: each stored once, the new calls under the ids they kept.
        r.clock.advanceMs(QueuePump::kRetryAfterMs);
        r.pump->TMVerificaTimer();
        EXPECT_TRUE(r.pump->pendingCallLines().isEmpty());
        EXPECT_EQ(
            CallBatchRecorder::numbers(r.archived(CallBatchRecorder::kDay)),
            (QStringList{QStringLiteral("0702"), QStringLiteral("0701"), QStringLiteral("0703")}));
        const QStringList storedIds =
            CallBatchRecorder::ids(r.archived(CallBatchRecorder::kDay)).mid(1) +
            CallBatchRecorder::ids(r.archived(CallBatchRecorder::kNextDay));
        // The new calls (all but the merge of 0702) under ids they kept.
        EXPECT_EQ(storedIds.size(), lines.size() - 1);
        for (const QString& id : storedIds)
            EXPECT_TRUE(keptIds.contains(id)) << qPrintable(id);
        EXPECT_EQ(r.live().size(), static_cast<size_t>(lines.size()));
    }
}

TEST(PendingCallLinesTest, BadOrOversizedFilesGiveWhatCanBeReadAndAreKeptAside)
{
    const QByteArray good = "A\t1\t\tline one\nA\t2\t123\tline two\n";
    const struct
    {
        const char* name;
        QByteArray content;
        qsizetype lines;
        bool keptAside;
    } cases[] = {
        {"well-formed", good, 2, false},
        {"finished records are dropped", good + "D\t1\n", 1, false},
        {"binary garbage", QByteArray("\x00\xff\x01garbage\x7f\n", 12) + good, 2, true},
        {"record id with characters no id has", "A\t1\t1 2\tline\n" + good, 2, true},
        {"record longer than any line",
         good + "A\t9\t\t" + QByteArray(PendingCallLines::kMaxRecordBytes * 2, 'x') + "\n", 2,
         true},
        // A kill in the middle of an append: the part written never counted.
        {"record cut off at the end", good + "A\t3\t\tcut", 2, false},
        {"more lines than the store takes", good + "A\t3\t\tc\nA\t4\t\td\nA\t5\t\te\n", 4, true},
        {"larger than the file bound", good + QByteArray(8192, '\n'), 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestProgramFolder folder;
        const QString path = folder.path() + QStringLiteral("CallLines.pending");
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        PendingCallLines store(path, {4, 4096});
        EXPECT_EQ(store.load(QDateTime(QDate(2024, 3, 14), QTime(10, 0))), c.lines);
        const QStringList kept = QDir(folder.path()).entryList({QStringLiteral("*.kept-*")});
        EXPECT_EQ(!kept.isEmpty(), c.keptAside);
        // What was taken up is written back clean and reads the same, with a line appended
        // after it as a record of its own.
        const bool added = store.add(QStringLiteral("after"), {}, 0, 0);
        ASSERT_TRUE(store.sync());
        PendingCallLines reread(path, {4, 4096});
        EXPECT_EQ(reread.load(QDateTime()), c.lines + (added ? 1 : 0));
        const auto entries = reread.entries();
        if (added) {
            EXPECT_EQ(entries.back().line, QStringLiteral("after"));
        }
        EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const auto& e) {
            return e.line == u"line two" && e.recordId == u"123";
        })) << "the record id a retried call keeps";
    }
}

TEST(PendingCallLinesTest, TheTextOfAllKeptLinesIsBounded)
{
    TestProgramFolder folder;
    const QString path = folder.path() + QStringLiteral("CallLines.pending");
    // Room for 100 lines, but only 25 characters of text.
    PendingCallLines store(path, {100, 4096, 25});
    EXPECT_TRUE(store.add(QString(10, u'a'), {}, 0, 0));
    EXPECT_TRUE(store.add(QString(10, u'b'), {}, 0, 0));
    EXPECT_FALSE(store.add(QString(10, u'c'), {}, 0, 0)) << "30 characters would be kept";
    EXPECT_TRUE(store.add(QString(5, u'd'), {}, 0, 0));
    store.done(store.due(0, 1).front());
    EXPECT_TRUE(store.add(QString(10, u'e'), {}, 0, 0)) << "a stored line makes room";
    ASSERT_TRUE(store.sync());

    // A file holding more text than the store takes gives what fits and is kept aside.
    PendingCallLines smaller(path, {100, 4096, 15});
    EXPECT_EQ(smaller.load(QDateTime(QDate(2024, 3, 14), QTime(10, 0))), 2);
    EXPECT_FALSE(QDir(folder.path()).entryList({QStringLiteral("*.kept-*")}).isEmpty());
}

TEST(PendingCallLinesTest, AnAppendThatFailsLeavesNoHalfRecordAndIsWrittenWholeLater)
{
    TestProgramFolder folder;
    const QString path = folder.path() + QStringLiteral("CallLines.pending");
    PendingCallLines store(path);
    ASSERT_TRUE(store.add(QStringLiteral("first"), QStringLiteral("1"), 0, 0));
    ASSERT_TRUE(store.sync());
    const qint64 before = QFileInfo(path).size();

    // The file may grow by a few bytes only: the next record is written in part, as on a disk
    // that fills up in the middle of it.
    ASSERT_TRUE(store.add(QString(200, u'x'), QStringLiteral("2"), 0, 0));
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = static_cast<rlim_t>(before + 10);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = store.sync();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    EXPECT_FALSE(store.isWritten());
    EXPECT_EQ(QFileInfo(path).size(), before) << "the half record is cut off again";
    PendingCallLines meanwhile(path);
    EXPECT_EQ(meanwhile.load(QDateTime()), 1) << "the file reads clean";
    EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("*.kept-*")}).isEmpty());

    // With room again the record is written whole.
    ASSERT_TRUE(store.add(QStringLiteral("third"), QStringLiteral("3"), 0, 0));
    EXPECT_TRUE(store.sync());
    EXPECT_TRUE(store.isWritten());
    PendingCallLines reread(path);
    ASSERT_EQ(reread.load(QDateTime()), 3);
    EXPECT_EQ(reread.entries()[1].line, QString(200, u'x'));
}

TEST(HandOffQueuesTest, WaitingCallLinesAreBoundedByTheirTextToo)
{
    HandOffQueues queues;
    const QString longLine(64 * 1024, u'x');
    const qsizetype fit = HandOffQueues::kMaxCallLineChars / longLine.size();
    EXPECT_EQ(queues.queueCallLines(QStringList(fit, longLine)), 0);
    EXPECT_EQ(queues.queueCallLines({longLine, QStringLiteral("short")}), 2);
    EXPECT_EQ(queues.callLineCount(), fit);
    queues.takeCallLine();
    EXPECT_EQ(queues.queueCallLines({longLine}), 0) << "a line taken makes room";
    queues.takeCallLines();
    EXPECT_EQ(queues.queueCallLines(QStringList(fit, longLine)), 0);
}

} // namespace
