// Two real recorders, each with its own program folder and call-accounting test peer, feed one
// central archive on the PostgreSQL test cluster.
#include "recorder/central/centralschema.h"
#include "shared/database.h"
#include "tests/support/callpeerprocess.h"
#include "tests/support/linewaves.h"
#include "tests/support/pgcluster.h"
#include "tests/support/programrun.h"
#include "tests/support/recorderprocess.h"
#include "tests/support/testprogramfolder.h"
#include "tests/support/waituntil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>

namespace {

// `count` distinct calls of extension 105 on 2024-03-14, numbered from `first`.
QByteArray callLines(int first, int count)
{
    QByteArray text;
    for (int i = first; i < first + count; ++i)
        text += QStringLiteral("^C_SMDR|1@|2024-03-14|2@|10:%1:%2|3@|07440%3|4@|105|5@|65|6@||7@||"
                               "8@||9@||10@||11@|2|12@|T1|13@|\r\n")
                    .arg(i / 60, 2, 10, QLatin1Char('0'))
                    .arg(i % 60, 2, 10, QLatin1Char('0'))
                    .arg(i, 5, 10, QLatin1Char('0'))
                    .toUtf8();
    return text;
}

// One workstation: its program folder set up for the central archive, its peer and recorder.
struct Workstation
{
    explicit Workstation(QString workstationName) : name(std::move(workstationName)) {}

    ProgramRun admin(const QStringList& args, const QByteArray& input = {})
    {
        return runProgram(folder.path() + QStringLiteral("calvetra-admin"), args, input);
    }
    void set(const char* type, const char* setting, const QString& value)
    {
        const auto run = admin({QStringLiteral("set"), QString::fromLatin1(type),
                                QString::fromLatin1(setting), value});
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    }
    void setUp(const PgTestDatabase& db)
    {
        ASSERT_TRUE(RecorderProcess::copyPrograms(
            folder.path(), {QStringLiteral("Calvetra"), QStringLiteral("calvetra-admin")}));
        ASSERT_EQ(
            admin({QStringLiteral("init"), QStringLiteral("--password-file"), QStringLiteral("-")},
                  "pw\n")
                .exitCode,
            0);
        set("boolean", "Record channel1", QStringLiteral("true"));
        set("string", "ID Channel1", QStringLiteral("105"));
        set("integer", "Type Channel1", QStringLiteral("7"));
        set("string", "Central host", PgCluster::get().socketFolder);
        set("integer", "Central port", QString::number(PgCluster::get().port));
        set("string", "Central database", db.name());
        const auto init = admin({QStringLiteral("central"), QStringLiteral("init"),
                                 QStringLiteral("--admin-user"), PgCluster::get().superuser,
                                 QStringLiteral("--workstation"), name});
        ASSERT_EQ(init.exitCode, 0) << init.err.constData() << init.out.constData();
        set("boolean", "Central archive", QStringLiteral("true"));
    }
    void feed(int first, int count)
    {
        const QString file = folder.path() + QStringLiteral("calls-%1.txt").arg(first);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(callLines(first, count));
        f.close();
        peer = std::make_unique<CallPeerProcess>();
        peer->start({QStringLiteral("--file"), file});
        set("string", "Port Orvane", peer->port());
    }
    // A recording of line 1 handed in through the drop folder, as a line hands one off.
    void placeRecording(const QByteArray& audio)
    {
        const QString drop = folder.path() + QStringLiteral("Messages/");
        QDir().mkpath(drop);
        QFile wav(drop + QStringLiteral("A1_1.wav"));
        ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
        wav.write(audio);
        wav.close();
        QFile msg(drop + QStringLiteral("M1_1.msg"));
        ASSERT_TRUE(msg.open(QIODevice::WriteOnly));
        msg.write("2024-03-14\r\n09:00:05\r\n105\r\n00:00:30\r\n7\r\n105\r\nA1_1.wav\r\n\r\n");
    }
    // The audit trail's rows as "seq hash", oldest first.
    QStringList auditRows()
    {
        Database db(QStringLiteral("check"), TestProgramFolder::key());
        db.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
        QStringList rows;
        for (const QVariantList& row :
             db.select(QStringLiteral("SELECT Seq, Hash FROM AuditTrail ORDER BY Seq")))
            rows << row.at(0).toString() + u' ' + row.at(1).toString();
        return rows;
    }
    void start() { ASSERT_TRUE(RecorderProcess::start(recorder, folder.path())); }
    void stop(int signal)
    {
        if (recorder.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(recorder.processId()), signal);
        recorder.waitForFinished(15000);
    }
    int localRows()
    {
        Database db(QStringLiteral("check"), TestProgramFolder::key());
        try {
            db.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
            return db.selectValue(QStringLiteral("SELECT count(*) FROM Records"))
                .value_or(0)
                .toInt();
        } catch (const DatabaseError&) {
            return 0;
        }
    }

    QString name;
    TestProgramFolder folder;
    std::unique_ptr<CallPeerProcess> peer;
    QProcess recorder;
};

class CentralEndToEndTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        a.stop(SIGTERM);
        b.stop(SIGTERM);
    }
    // The server's rows of `workstation`: how many, and how many distinct record ids and numbers.
    QString serverRows(const QString& workstation)
    {
        PgConnection admin = db.superuser();
        const PgResult r = admin.exec(
            QStringLiteral("SELECT count(*), count(DISTINCT record_id), count(DISTINCT number) "
                           "FROM calvetra.call_records WHERE workstation = $1"),
            {workstation});
        return QStringLiteral("%1/%2/%3").arg(r.text(0, 0), r.text(0, 1), r.text(0, 2));
    }

    PgTestDatabase db;
    Workstation a{QStringLiteral("Post A")};
    Workstation b{QStringLiteral("Post B")};
};

TEST_F(CentralEndToEndTest, TwoWorkstationsFeedOneServerThroughAKillAndAServerAway)
{
    a.setUp(db);
    b.setUp(db);
    // A recording in the line format: the ingestion stores only real waves.
    const QByteArray audio = lineWaveImage(distinctSamples(70000));
    a.placeRecording(audio);
    a.feed(0, 40);
    b.feed(100, 25);
    a.start();
    b.start();
    ASSERT_TRUE(
        waitUntil([&] { return serverRows(QStringLiteral("Post B")) == u"25/25/25"; }, 30000))
        << serverRows(QStringLiteral("Post B")).toStdString();

    // A is killed as soon as its calls are in its archive, whatever the replication has sent
    // by then; started again, it sends the rest from its outbox.
    ASSERT_TRUE(waitUntil([&] { return a.localRows() == 41; }, 30000)) << a.localRows();
    a.stop(SIGKILL);
    a.start();
    ASSERT_TRUE(
        waitUntil([&] { return serverRows(QStringLiteral("Post A")) == u"41/41/41"; }, 30000))
        << serverRows(QStringLiteral("Post A")).toStdString();

    // The recording came with its row: the same bytes, under the SHA-256 of the local archive.
    PgConnection reader = db.superuser();
    const PgResult recordings =
        reader.exec(QStringLiteral("SELECT audio, sha256, encode(sha256(audio), 'hex') FROM "
                                   "calvetra.recordings WHERE workstation = 'Post A'"),
                    {}, true);
    ASSERT_EQ(recordings.rows(), 1);
    EXPECT_TRUE(recordings.bytes(0, 0) == audio);
    EXPECT_EQ(recordings.bytes(0, 1), recordings.bytes(0, 2));
    // The audit rows of A (the admin tool's own) are on the server with their chain.
    const QStringList local = a.auditRows();
    ASSERT_FALSE(local.isEmpty());
    ASSERT_TRUE(waitUntil(
        [&] {
            return db.superuser()
                       .exec(QStringLiteral("SELECT count(*) FROM calvetra.audit_rows WHERE "
                                            "workstation = 'Post A'"))
                       .integer(0, 0) >= local.size();
        },
        15000));
    const PgResult audit = reader.exec(QStringLiteral(
        "SELECT seq || ' ' || hash, previous_hash = coalesce(lag(hash) OVER (ORDER BY seq), "
        "previous_hash) FROM calvetra.audit_rows WHERE workstation = 'Post A' ORDER BY seq"));
    QStringList central;
    for (int i = 0; i < audit.rows(); ++i) {
        central << audit.text(i, 0);
        EXPECT_EQ(audit.text(i, 1), u"t") << "row " << i;
    }
    EXPECT_EQ(central.mid(0, int(local.size())), local);

    // The server refuses A for a while (its role cannot log in, its session is ended): A goes on
    // storing, and once it may log in again the new calls arrive by themselves.
    const QString login = CentralSchema::workstationLoginRole(db.name(), QStringLiteral("Post A"));
    PgConnection admin = db.superuser();
    admin.execScript(QStringLiteral("ALTER ROLE %1 NOLOGIN").arg(admin.quoteIdentifier(login)));
    admin.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                              "usename = $1"),
               {login});
    a.stop(SIGTERM);
    a.feed(200, 10);
    a.start();
    ASSERT_TRUE(waitUntil([&] { return a.localRows() == 51; }, 30000)) << a.localRows();
    QThread::msleep(3000);
    EXPECT_EQ(serverRows(QStringLiteral("Post A")), u"41/41/41");
    admin.execScript(QStringLiteral("ALTER ROLE %1 LOGIN").arg(admin.quoteIdentifier(login)));
    ASSERT_TRUE(
        waitUntil([&] { return serverRows(QStringLiteral("Post A")) == u"51/51/51"; }, 90000))
        << serverRows(QStringLiteral("Post A")).toStdString();
    EXPECT_EQ(serverRows(QStringLiteral("Post B")), u"25/25/25");
}

} // namespace
