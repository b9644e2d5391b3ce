// The queue pump: order and pace of its ticks, call-detail lines in batches, lines and
// recordings kept and tried again, and the lines kept across a restart.
#include "recorder/archive/calllineconsumer.h"
#include "recorder/archive/callmatcher.h"
#include "recorder/archive/callrecordwriter.h"
#include "recorder/archive/handoffqueues.h"
#include "recorder/archive/pendingcalllines.h"
#include "recorder/archive/queuepump.h"
#include "recorder/archive/recordingingestion.h"
#include "recorder/audio/lines/linefiles.h"
#include "recorder/core/recordercore.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>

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
        return std::make_unique<QueuePump>(clock, core.folders().MessagesFolder, queues, intake,
                                           *ingestion);
    }

    // A hand-off of line 1 in the drop folder; returns the message file's name.
    QString handOff(const QString& code)
    {
        const QString drop = core.folders().MessagesFolder;
        const QString audioName = LineFiles::audioFileName(1, code);
        QFile a(drop + audioName);
        EXPECT_TRUE(a.open(QIODevice::WriteOnly));
        a.write("RIFF");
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
    while (queues.hasCallLines()) {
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
    EXPECT_EQ(intake.recordIds.mid(2), (QStringList{QStringLiteral("KA"), QStringLiteral("KB"),
                                                    QStringLiteral("KA"), QStringLiteral("KB")}));

    // A restart finds both (due at once, with their ids); stored, they leave the file.
    HandOffQueues nextQueues;
    ScriptedIntake nextIntake{clock};
    QueuePump next(clock, core.folders().MessagesFolder, nextQueues, nextIntake, *ingestion);
    next.enable();
    EXPECT_EQ(next.pendingCallLines().size(), 2);
    next.TMVerificaTimer();
    EXPECT_EQ(nextIntake.lines, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(nextIntake.recordIds, (QStringList{QStringLiteral("KA"), QStringLiteral("KB")}));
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

    HandOffQueues nextQueues;
    ScriptedIntake nextIntake{clock};
    QueuePump next(clock, core.folders().MessagesFolder, nextQueues, nextIntake, *ingestion);
    next.enable();
    nextQueues.queueCallLines({QStringLiteral("new1")});
    next.TMVerificaTimer();
    EXPECT_EQ(nextIntake.lines, numbered(3, "old") << QStringLiteral("new1"));
    EXPECT_TRUE(next.pendingCallLines().isEmpty());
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
        {"record cut off at the end", good + "A\t3\t\tcut", 2, true},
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
        // What was taken up is written back clean and reads the same.
        PendingCallLines reread(path, {4, 4096});
        EXPECT_EQ(reread.load(QDateTime()), c.lines);
        const auto entries = reread.entries();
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
