#include "recorder/archive/archivepaths.h"
#include "recorder/archive/archiveschema.h"
#include "recorder/archive/callrecordwriter.h"
#include "recorder/archive/databaseconnections.h"
#include "recorder/archive/dayarchive.h"
#include "recorder/archive/handoffqueues.h"
#include "recorder/core/recordercore.h"
#include "recorder/intake/calldetailline.h"
#include "recorder/intake/callintake.h"
#include "recorder/intake/callmatching.h"
#include "recorder/intake/linereceiver.h"
#include "shared/database.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

QString line(const char* date, const char* time, const char* calling, const char* called,
             const char* seconds, const char* type, const char* trunk)
{
    return QStringLiteral("^C_SMDR|1@|%1|2@|%2|3@|%3|4@|%4|5@|%5|6@||7@||8@||9@||10@||11@|%6|"
                          "12@|%7|13@|")
        .arg(QString::fromLatin1(date), QString::fromLatin1(time), QString::fromLatin1(calling),
             QString::fromLatin1(called), QString::fromLatin1(seconds), QString::fromLatin1(type),
             QString::fromLatin1(trunk));
}

TEST(CallDetailLineTest, FieldsAreFoundByTheFirstOccurrenceOfTheirTags)
{
    const struct
    {
        int field;
        const char* line;
        const char* value;
    } cases[] = {
        {3, "x|3@|abc|4@|def|5@|", "abc"},
        {4, "x|3@|abc|4@|def|5@|", "def"},
        {3, "|3@|first|4@||3@|second|4@|", "first"},
        {5, "|3@|abc|4@|def|5@|no closing tag", ""},
        {2, "|3@|no opening tag|4@|", ""},
        {12, "|12@|T1|13@|", "T1"},
        {1, "|12@|T1|13@|", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CallDetailLine::substr(c.field, QString::fromLatin1(c.line)),
                  QString::fromLatin1(c.value))
            << c.line;
}

TEST(CallDetailLineTest, PartiesFollowTheCallTypeAndBadValuesFallBack)
{
    const QDateTime now(QDate(2024, 3, 14), QTime(12, 0, 0));
    const auto incoming =
        CallDetailLine::parse(line("2024-03-14", "10:00:20", "0744", "105", "65", "2", "T1"), now);
    ASSERT_TRUE(incoming);
    EXPECT_EQ(incoming->extension, QStringLiteral("105"));
    EXPECT_EQ(incoming->number, QStringLiteral("0744"));
    EXPECT_EQ(incoming->duration, QStringLiteral("00:01:05"));
    EXPECT_EQ(incoming->time, QTime(10, 0, 20));
    const auto outgoing =
        CallDetailLine::parse(line("bad", "25:00:00", "105", "0744", "sixty", "1", "T1"), now);
    ASSERT_TRUE(outgoing);
    EXPECT_EQ(outgoing->extension, QStringLiteral("105"));
    EXPECT_EQ(outgoing->number, QStringLiteral("0744"));
    EXPECT_EQ(outgoing->duration, QStringLiteral("00:00:00"));
    EXPECT_EQ(outgoing->date, now.date());
    EXPECT_EQ(outgoing->time, now.time());
    EXPECT_FALSE(CallDetailLine::parse(QStringLiteral("|11@|2|12@|T1|13@|"), now));
}

TEST(LineReceiverTest, HoldsBackAPartialLineAndDropsOneThatNeverEnds)
{
    LineReceiver r;
    EXPECT_TRUE(r.receive("^C_SMDR|1@|2024").lines.isEmpty());
    auto out = r.receive("-03-14|2@|\r");
    EXPECT_EQ(out.lines, QStringList{QStringLiteral("^C_SMDR|1@|2024-03-14|2@|")});
    out = r.receive("\nsecond\nthird");
    EXPECT_EQ(out.lines, QStringList{QStringLiteral("second")});
    out = r.receive("\r\n");
    EXPECT_EQ(out.lines, QStringList{QStringLiteral("third")});

    // A peer that never sends a line break: memory stays bounded, the line is dropped once.
    const QByteArray chunk(4096, 'x');
    int dropped = 0;
    for (int i = 0; i < 100; ++i) {
        dropped += r.receive(chunk).droppedLines;
        ASSERT_LE(r.pendingBytes(), LineReceiver::kMaxLineBytes);
    }
    EXPECT_EQ(dropped, 1);
    out = r.receive("tail\nnext\n");
    EXPECT_EQ(out.lines, QStringList{QStringLiteral("next")});
}

TEST(LineReceiverTest, OnlyCallDetailLinesAreQueuedAndTheQueueIsBounded)
{
    const QStringList received = {QStringLiteral("noise"), QStringLiteral("^C_SMDR|1@|a|2@|"),
                                  QStringLiteral("^C_SMDR|1@|b|2@|")};
    EXPECT_EQ(callDetailLinesOf(received), (QStringList{received[1], received[2]}));

    HandOffQueues queues;
    QSignalSpy queued(&queues, &HandOffQueues::callLinesQueued);
    const QStringList many(HandOffQueues::kMaxCallLines - 1, received[1]);
    EXPECT_EQ(queues.queueCallLines(many), 0);
    EXPECT_EQ(queues.queueCallLines(callDetailLinesOf(received)), 1);
    EXPECT_EQ(queues.callLineCount(), HandOffQueues::kMaxCallLines);
    EXPECT_EQ(queues.callLines().last(), received[1]) << "the lines past the bound are dropped";
    EXPECT_EQ(queues.queueCallLines({received[2]}), 1);
    EXPECT_EQ(queued.size(), 2) << "a call that adds nothing signals nothing";
}

TEST(CallMatchingTest, TrunkThenExtensionThenChannelAndOnlyActiveLines)
{
    RunningConfig config;
    const auto setLine = [&](int n, int type, const char* id, bool active) {
        config.lines[static_cast<size_t>(n)] = {QStringLiteral("line"), active,
                                                QString::fromLatin1(id), type};
    };
    setLine(0, 8, "05", true);
    setLine(1, 8, "06", true);
    setLine(2, 7, "105", true);
    setLine(3, 8, "07", false);
    EXPECT_EQ(CallMatching::VerificaApel(config, QStringLiteral("105"), QStringLiteral("06")),
              QStringLiteral("8"));
    EXPECT_EQ(CallMatching::VerificaApel(config, QStringLiteral("105"), QStringLiteral("07")),
              QStringLiteral("7"));
    EXPECT_EQ(CallMatching::VerificaApel(config, QStringLiteral("106"), QStringLiteral("07")),
              QString());
    setLine(4, 6, "009", true);
    EXPECT_EQ(CallMatching::VerificaApel(config, QStringLiteral("106"), QStringLiteral("07")),
              QStringLiteral("6"));
}

TEST(CallMatchingTest, SearchWindowStaysInsideTheDay)
{
    const QTime ninety(0, 1, 30);
    auto w = CallMatching::searchWindow(QTime(0, 0, 30), QTime(0, 0, 10), ninety, ninety);
    EXPECT_EQ(w.start, QTime(0, 0, 0));
    EXPECT_EQ(w.end, QTime(0, 2, 10));
    w = CallMatching::searchWindow(QTime(23, 59, 0), QTime(0, 2, 0), ninety, ninety);
    EXPECT_EQ(w.start, QTime(23, 57, 30));
    EXPECT_EQ(w.end, QTime(23, 59, 59));
}

class IntakeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createMainDatabase(true);
        QString error;
        ASSERT_TRUE(core.FormCreate(&error)) << qPrintable(error);
        writer = std::make_unique<CallRecordWriter>(core.connections(), core.paths(), core.repair(),
                                                    core.config());
        intake = std::make_unique<CallIntake>(core.archiveContext(), *writer);
        core.TextMesaje[7] = QStringLiteral("Iesire");
        core.TextMesaje[8] = QStringLiteral("Intrare");
        core.TextMesaje[9] = QStringLiteral("Intern");
        // Line 1: extension 105; line 2: trunk T1.
        core.config().lines[0] = {QStringLiteral("line1"), true, QStringLiteral("105"), 7};
        core.config().lines[1] = {QStringLiteral("line2"), true, QStringLiteral("T1"), 8};
    }

    Database& dayArchive(bool create = true)
    {
        const auto file = core.paths().callArchive(QDate(2024, 3, 14));
        if (create)
            DayArchive::openForWriting(day, file.file, file.table, ArchiveSchema::callRecord());
        else
            DayArchive::openForReading(day, file.file, file.table);
        return day;
    }

    // A recording row as the ingestion stores it, in "Records" and in the day archive.
    void storeRecording(const char* time, const char* lineId, const char* kind,
                        const char* recordingId, const char* cnp)
    {
        const QString sql = QStringLiteral(
            "INSERT INTO %1 (C1, C2, C3, C5, C7, C9, C10, C11, C12, CNP) VALUES (?, ?, ?, ?, "
            "'00:00:30', ?, ?, 1, ?, ?)");
        const QString id = QString::fromLatin1(lineId);
        const QVariantList values{QDate(2024, 3, 14),
                                  QString::fromLatin1(time),
                                  id,
                                  QString::fromLatin1(kind) == u"8" ? id : QString(),
                                  QString::fromLatin1(recordingId),
                                  QString::fromLatin1(kind),
                                  id,
                                  QString::fromLatin1(cnp)};
        core.connections().main.exec(sql.arg(QStringLiteral("\"Records\"")), values);
        dayArchive().exec(sql.arg(QStringLiteral("Rec_20240314")), values);
        day.close();
    }

    CallLineConsumer::Outcome take(const QString& s)
    {
        QString recordId;
        return intake->adaugaapel(s, recordId);
    }

    std::vector<QVariantList> rows(Database& db, const QString& table)
    {
        return db.select(QStringLiteral("SELECT C3, C4, C5, C6, C8, C10, C9, CNP FROM ") + table +
                         QStringLiteral(" ORDER BY rowid"));
    }

    TestProgramFolder folder;
    ManualClock clock{QDateTime(QDate(2024, 3, 14), QTime(12, 0, 0))};
    RecorderCore core{clock, folder.path()};
    std::unique_ptr<CallRecordWriter> writer;
    std::unique_ptr<CallIntake> intake;
    Database day{QStringLiteral("check"), TestProgramFolder::key()};
};

TEST_F(IntakeTest, IgnoredLinesLeaveNoTrace)
{
    core.config().incoming = false;
    for (const QString& s :
         {line("2024-03-14", "10:00:20", "0744", "105", "65", "4", "T9"),
          QStringLiteral("|1@|2024-03-14|2@|10:00:20|3@|105|4@|0744|5@|65|11@|1|12@|T9|13@|"),
          line("2024-03-14", "10:00:20", "0744", "105", "65", "2", "T9"),
          line("2024-03-14", "10:00:20", "106", "0744", "65", "1", "T9")})
        take(s);
    EXPECT_TRUE(rows(core.connections().main, QStringLiteral("Records")).empty());
    EXPECT_FALSE(QFile::exists(core.paths().callArchive(QDate(2024, 3, 14)).file));
}

TEST_F(IntakeTest, ACallWithoutRecordingsBecomesANewCallRecordInBothTables)
{
    take(line("2024-03-14", "10:00:20", "0744", "105", "65", "2", "T9"));
    const auto live = rows(core.connections().main, QStringLiteral("Records"));
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0][0].toString(), QStringLiteral("105"));
    EXPECT_EQ(live[0][1].toString(), QStringLiteral("0744"));
    EXPECT_EQ(live[0][2].toString(), QStringLiteral("T9"));
    EXPECT_EQ(live[0][3].toString(), QStringLiteral("00:01:05"));
    EXPECT_EQ(live[0][4].toString(), QStringLiteral("Intrare"));
    EXPECT_EQ(live[0][5].toString(), QStringLiteral("1"));
    const auto archived = rows(dayArchive(false), QStringLiteral("Rec_20240314"));
    ASSERT_EQ(archived.size(), 1u);
    EXPECT_EQ(archived[0][7], live[0][7]);
}

TEST_F(IntakeTest, ControlCharactersInAFieldAreNotStored)
{
    // A NUL cut the stored number short for SQL; a line break or an escape would reach the
    // list and every program that reads the archive.
    QString s = line("2024-03-14", "10:00:20", "07x44", "105", "65", "2", "T9");
    s.replace(QStringLiteral("07x44"), QStringLiteral("07") + QChar(0) + QStringLiteral("44\t") +
                                           QChar(0x1b) + QChar(0x7f) + QChar(0x85));
    s.replace(QStringLiteral("T9"), QStringLiteral("T\r\n9"));
    take(s);
    const auto stored = core.connections().main.select(QStringLiteral(
        "SELECT C4, length(C4), C5, C3 FROM \"Records\" WHERE C4 = '0744' AND C5 = 'T9'"));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0][1].toInt(), 4);
    EXPECT_EQ(stored[0][3].toString(), QStringLiteral("105"));
    EXPECT_EQ(rows(dayArchive(false), QStringLiteral("Rec_20240314"))[0][1].toString(),
              QStringLiteral("0744"));
}

TEST_F(IntakeTest, AnArchiveFileWithoutTheDaysTableGetsItAndTheCall)
{
    const auto file = core.paths().callArchive(QDate(2024, 3, 14));
    DayArchive::openForWriting(day, file.file, QStringLiteral("Other"),
                               ArchiveSchema::callRecord());
    day.close();
    take(line("2024-03-14", "10:00:20", "105", "0744", "65", "1", "T9"));
    EXPECT_EQ(rows(dayArchive(false), QStringLiteral("Rec_20240314")).size(), 1u);
}

TEST_F(IntakeTest, ACallIsMergedIntoEveryRecordingOfItsLineInTheWindow)
{
    storeRecording("10:00:05", "105", "7", "R1", "K1");
    storeRecording("10:01:30", "105", "7", "R2", "K2");
    storeRecording("10:00:30", "106", "7", "R3", "K3"); // another extension
    storeRecording("10:30:00", "105", "7", "R4", "K4"); // outside the window
    take(line("2024-03-14", "10:00:20", "105", "0744", "65", "1", "T9"));

    for (Database* db : {&core.connections().main, &dayArchive(false)}) {
        const auto all =
            rows(*db, db == &day ? QStringLiteral("Rec_20240314") : QStringLiteral("Records"));
        ASSERT_EQ(all.size(), 4u);
        for (int i : {0, 1}) {
            EXPECT_EQ(all[static_cast<size_t>(i)][1].toString(), QStringLiteral("0744"));
            EXPECT_EQ(all[static_cast<size_t>(i)][3].toString(), QStringLiteral("00:01:05"));
            EXPECT_EQ(all[static_cast<size_t>(i)][4].toString(), QStringLiteral("Iesire"));
            EXPECT_EQ(all[static_cast<size_t>(i)][5].toString(), QStringLiteral("2"));
            EXPECT_EQ(all[static_cast<size_t>(i)][0].toString(), QStringLiteral("105"));
        }
        EXPECT_TRUE(all[2][1].toString().isEmpty());
        EXPECT_TRUE(all[3][1].toString().isEmpty());
    }
}

TEST_F(IntakeTest, ACallWhoseArchiveCannotBeSearchedIsKeptAndLaterMergedNotDoubled)
{
    storeRecording("10:00:05", "105", "7", "R1", "K1");
    // The day archive stops reading as a database: the search for the call's recordings fails.
    const QString file = core.paths().callArchive(QDate(2024, 3, 14)).file;
    const QString good = file + QStringLiteral(".good");
    ASSERT_TRUE(QFile::rename(file, good));
    QFile bad(file);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(8192, 'x'));
    bad.close();

    const QString call = line("2024-03-14", "10:00:20", "105", "0744", "65", "1", "T9");
    QString recordId;
    EXPECT_EQ(intake->adaugaapel(call, recordId), CallLineConsumer::Outcome::TryAgain);
    auto live = rows(core.connections().main, QStringLiteral("Records"));
    ASSERT_EQ(live.size(), 1u) << "no call record beside the recording it belongs to";
    EXPECT_TRUE(live[0][1].toString().isEmpty());

    // The archive reads again: the line, tried again, merges into its recording.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::rename(good, file));
    EXPECT_EQ(intake->adaugaapel(call, recordId), CallLineConsumer::Outcome::Done);
    for (Database* db : {&core.connections().main, &dayArchive(false)}) {
        live = rows(*db, db == &day ? QStringLiteral("Rec_20240314") : QStringLiteral("Records"));
        ASSERT_EQ(live.size(), 1u);
        EXPECT_EQ(live[0][1].toString(), QStringLiteral("0744"));
        EXPECT_EQ(live[0][6].toString(), QStringLiteral("R1"));
    }
}

TEST_F(IntakeTest, ANewCallWhoseArchiveCannotBeWrittenIsStoredOnceWithItsRecordIdLater)
{
    // The year folder of the day archive cannot be made: a file stands in its place.
    const QString year = core.folders().RecordsFolder + QStringLiteral("Year_2024");
    QFile blocker(year);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const QString call = line("2024-03-14", "10:00:20", "0744", "105", "65", "2", "T9");
    QString recordId;
    EXPECT_EQ(intake->adaugaapel(call, recordId), CallLineConsumer::Outcome::TryAgain);
    EXPECT_FALSE(recordId.isEmpty()) << "the id the call keeps";
    EXPECT_TRUE(rows(core.connections().main, QStringLiteral("Records")).empty())
        << "no row that the archive does not hold";

    ASSERT_TRUE(QFile::remove(year));
    const QString first = recordId;
    EXPECT_EQ(intake->adaugaapel(call, recordId), CallLineConsumer::Outcome::Done);
    EXPECT_EQ(intake->adaugaapel(call, recordId), CallLineConsumer::Outcome::Done)
        << "a try whose success was not noted";
    EXPECT_EQ(recordId, first);
    for (Database* db : {&core.connections().main, &dayArchive(false)}) {
        const auto all =
            rows(*db, db == &day ? QStringLiteral("Rec_20240314") : QStringLiteral("Records"));
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0][7].toString(), first);
    }
}

TEST_F(IntakeTest, ACallDeliveredAgainIsStoredOnceAndOnlyTheSameCallCountsAsIt)
{
    // A server resends its lines to a new connection: the copy, journaled under a record id
    // of its own, finds the call stored and adds nothing.
    const QString call = line("2024-03-14", "10:00:20", "0744", "105", "65", "2", "T9");
    QString firstId, copyId = QStringLiteral("2024031412000000000000001");
    ASSERT_EQ(intake->adaugaapel(call, firstId), CallLineConsumer::Outcome::Done);
    EXPECT_EQ(intake->adaugaapel(call, copyId), CallLineConsumer::Outcome::Done);
    ASSERT_EQ(rows(dayArchive(false), QStringLiteral("Rec_20240314")).size(), 1u);
    day.close();

    // A call that differs in any field is another call.
    const struct
    {
        const char* name;
        QString line;
    } others[] = {
        {"another second", line("2024-03-14", "10:00:21", "0744", "105", "65", "2", "T9")},
        {"another number", line("2024-03-14", "10:00:20", "0745", "105", "65", "2", "T9")},
        {"another duration", line("2024-03-14", "10:00:20", "0744", "105", "66", "2", "T9")},
        {"another trunk", line("2024-03-14", "10:00:20", "0744", "105", "65", "2", "T8")},
        {"another type", line("2024-03-14", "10:00:20", "105", "0744", "65", "3", "T9")},
    };
    size_t expected = 1;
    for (const auto& other : others) {
        SCOPED_TRACE(other.name);
        EXPECT_EQ(take(other.line), CallLineConsumer::Outcome::Done);
        EXPECT_EQ(rows(dayArchive(false), QStringLiteral("Rec_20240314")).size(), ++expected);
        day.close();
    }
    EXPECT_EQ(rows(core.connections().main, QStringLiteral("Records")).size(), expected);
}

class CautaapelTest : public IntakeTest
{
protected:
    void storeCall(const char* time, const char* duration, const char* recordingId = "")
    {
        dayArchive().exec(
            QStringLiteral(
                "INSERT INTO Rec_20240314 (C1, C2, C3, C4, C5, C6, C8, C9, C10, CNP) "
                "VALUES ('2024-03-14', ?, '105', '0744', 'T1', ?, 'Intrare', ?, '1', ?)"),
            {QString::fromLatin1(time), QString::fromLatin1(duration),
             QString::fromLatin1(recordingId),
             QString(QStringLiteral("CALL-") + QString::fromLatin1(time))});
        day.close();
    }
    CallMatch match(const char* start, const char* duration, const char* date = "2024-03-14")
    {
        return CallMatching::cautaapel(core.connections().log3, core.repair(), core.paths(),
                                       core.config(), clock, QString::fromLatin1(date),
                                       QString::fromLatin1(start), QStringLiteral("105"),
                                       QString::fromLatin1(duration), QStringLiteral("7"));
    }
};

TEST_F(CautaapelTest, ARecordingIsLinkedToTheLatestCallThatCoversIt)
{
    storeCall("10:00:20", "00:01:05");
    // Starting 10 s before the call and ending within it: linked.
    EXPECT_EQ(match("10:00:10", "00:00:40").cnp, QStringLiteral("CALL-10:00:20"));
    // A call may start at most "Search P" after the recording: one starting a second later is
    // not this recording's call.
    EXPECT_TRUE(match("09:58:49", "00:00:05").cnp.isEmpty());
    EXPECT_EQ(match("09:58:50", "00:00:05").cnp, QStringLiteral("CALL-10:00:20"));
    // Ending after the call plus "Search P": not.
    EXPECT_TRUE(match("10:00:10", "00:03:00").cnp.isEmpty());
    EXPECT_FALSE(core.connections().log3.isOpen());
}

TEST_F(CautaapelTest, ACallWithARecordingCarriesOverOnlyWithMultipleRecords)
{
    storeCall("10:00:20", "00:01:05", "R1");
    auto m = match("10:00:10", "00:00:40");
    EXPECT_EQ(m.cnp, QStringLiteral("CALL-10:00:20"));
    EXPECT_FALSE(m.carryOver);
    core.config().multipleRecords = true;
    m = match("10:00:10", "00:00:40");
    ASSERT_TRUE(m.carryOver);
    EXPECT_EQ(m.carryOver->number, QStringLiteral("0744"));
    EXPECT_EQ(m.carryOver->trunk, QStringLiteral("T1"));
    EXPECT_EQ(m.carryOver->kind, QStringLiteral("1"));
}

TEST_F(CautaapelTest, ALateRecordingLooksOnlyAtItsOwnDay)
{
    storeCall("23:59:45", "00:00:10");
    // 23:59:30 + 90 s is clipped to 23:59:59 of the same day.
    EXPECT_EQ(match("23:59:30", "00:00:20").cnp, QStringLiteral("CALL-23:59:45"));
    EXPECT_TRUE(match("00:00:10", "00:00:05", "2024-03-15").cnp.isEmpty());
}

} // namespace
