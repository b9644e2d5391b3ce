// The real recorder and the call-accounting test peer on the loopback interface. The
// connection watch's periods and the port rules are tested on CallAccounting itself; these
// checks wait only for the queue pump's first tick.
#include "shared/database.h"
#include "tests/support/callpeerprocess.h"
#include "tests/support/linewaves.h"
#include "tests/support/programrun.h"
#include "tests/support/recorderprocess.h"
#include "tests/support/testprogramfolder.h"
#include "tests/support/waituntil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

const QString kCallLine = QStringLiteral(
    "^C_SMDR|1@|2024-03-14|2@|10:00:20|3@|0744111222|4@|105|5@|65|6@||7@||8@||9@||10@||11@|2|"
    "12@|T1|13@|");

using Peer = CallPeerProcess;

class CallAccountingEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RecorderProcess::copyPrograms(
            folder.path(), {QStringLiteral("Calvetra"), QStringLiteral("calvetra-admin")}));
        ASSERT_EQ(
            admin({QStringLiteral("init"), QStringLiteral("--password-file"), QStringLiteral("-")},
                  "pw\n")
                .exitCode,
            0);
        // Line 1: the active extension line "105" (no device: its recordings are handed in).
        set("boolean", "Record channel1", QStringLiteral("true"));
        set("string", "ID Channel1", QStringLiteral("105"));
        set("integer", "Type Channel1", QStringLiteral("7"));
    }
    void TearDown() override
    {
        if (recorder.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(recorder.processId()), SIGTERM);
            recorder.waitForFinished(10000);
        }
    }

    ProgramRun admin(const QStringList& args, const QByteArray& input = {})
    {
        return runProgram(folder.path() + QStringLiteral("calvetra-admin"), args, input);
    }
    void set(const char* type, const char* name, const QString& value)
    {
        const auto run = admin(
            {QStringLiteral("set"), QString::fromLatin1(type), QString::fromLatin1(name), value});
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    }
    void placeRecording()
    {
        const QString drop = folder.path() + QStringLiteral("Messages/");
        QDir().mkpath(drop);
        QFile wav(drop + QStringLiteral("A1_1.wav"));
        ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
        wav.write(lineWaveImage("a recording"));
        wav.close();
        QFile msg(drop + QStringLiteral("M1_1.msg"));
        ASSERT_TRUE(msg.open(QIODevice::WriteOnly));
        msg.write("2024-03-14\r\n10:00:05\r\n105\r\n00:00:30\r\n7\r\n105\r\nA1_1.wav\r\n\r\n");
    }
    void startRecorder() { ASSERT_TRUE(RecorderProcess::start(recorder, folder.path())); }
    std::vector<QVariantList> liveRows()
    {
        Database db(QStringLiteral("check"), TestProgramFolder::key());
        try {
            db.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
            return db.select(QStringLiteral("SELECT C3, C4, C6, C9, C10, C7 FROM Records"));
        } catch (const DatabaseError&) {
            return {};
        }
    }
    void expectOneLinkedRow()
    {
        const auto rows = liveRows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0].toString(), QStringLiteral("105"));
        EXPECT_EQ(rows[0][1].toString(), QStringLiteral("0744111222"));
        EXPECT_EQ(rows[0][2].toString(), QStringLiteral("00:01:05"));
        EXPECT_EQ(rows[0][3].toString().size(), 22) << "the recording id";
        EXPECT_EQ(rows[0][4].toString(), QStringLiteral("1"));
        EXPECT_EQ(rows[0][5].toString(), QStringLiteral("00:00:30"));
    }

    TestProgramFolder folder;
    QProcess recorder;
};

TEST_F(CallAccountingEndToEndTest, CallFirstThenItsRecordingGiveOneLinkedRow)
{
    const QString lines = folder.path() + QStringLiteral("calls.txt");
    QFile f(lines);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write((kCallLine + QStringLiteral("\r\n")).toUtf8());
    f.close();
    Peer peer;
    peer.start({QStringLiteral("--file"), lines});
    set("string", "Port Orvane", peer.port());
    placeRecording();
    startRecorder();
    // Whichever is stored first, the recording and the call end in one row: the recording is
    // attached to the stored call, or the call merged into the stored recording.
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto rows = liveRows();
            return rows.size() == 1 && !rows[0][3].toString().isEmpty() &&
                   !rows[0][1].toString().isEmpty();
        },
        30000));
    expectOneLinkedRow();
}

TEST_F(CallAccountingEndToEndTest, ALineWaitingAtCloseIsStoredAfterTheRestart)
{
    const QString lines = folder.path() + QStringLiteral("calls.txt");
    QFile f(lines);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write((kCallLine + QStringLiteral("\r\n")).toUtf8());
    f.close();
    Peer peer;
    peer.start({QStringLiteral("--file"), lines});
    set("string", "Port Orvane", peer.port());
    startRecorder();
    // The line arrives at once; the pump's first tick is 10 s away, so it still waits when
    // the recorder is told to end.
    ASSERT_TRUE(peer.saw(QStringLiteral("sent: "), 10000));
    QThread::msleep(500);
    ::kill(static_cast<pid_t>(recorder.processId()), SIGTERM);
    ASSERT_TRUE(recorder.waitForFinished(10000));
    EXPECT_TRUE(liveRows().empty());
    QFile kept(folder.path() + QStringLiteral("Messages/CallLines.pending"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().contains(kCallLine.toUtf8()));
    kept.close();

    // Started again without a server, the recorder stores the kept line.
    set("string", "Port Orvane", QStringLiteral("0"));
    startRecorder();
    ASSERT_TRUE(waitUntil([&] { return liveRows().size() == 1; }, 30000));
    EXPECT_EQ(liveRows()[0][1].toString(), QStringLiteral("0744111222"));
}

} // namespace
