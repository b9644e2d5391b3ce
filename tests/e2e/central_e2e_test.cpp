// Two real recorders, each with its own program folder and call-accounting test peer, feed one
// central archive on the PostgreSQL test cluster.
#include "recorder/central/centralschema.h"
#include "shared/database.h"
#include "tests/support/callpeerprocess.h"
#include "tests/support/pgcluster.h"
#include "tests/support/programrun.h"
#include "tests/support/recorderprocess.h"
#include "tests/support/testprogramfolder.h"
#include "tests/support/waituntil.h"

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
    a.feed(0, 40);
    b.feed(100, 25);
    a.start();
    b.start();
    ASSERT_TRUE(
        waitUntil([&] { return serverRows(QStringLiteral("Post B")) == u"25/25/25"; }, 30000))
        << serverRows(QStringLiteral("Post B")).toStdString();

    // A is killed as soon as its calls are in its archive, whatever the replication has sent
    // by then; started again, it sends the rest from its outbox.
    ASSERT_TRUE(waitUntil([&] { return a.localRows() == 40; }, 30000)) << a.localRows();
    a.stop(SIGKILL);
    a.start();
    ASSERT_TRUE(
        waitUntil([&] { return serverRows(QStringLiteral("Post A")) == u"40/40/40"; }, 30000))
        << serverRows(QStringLiteral("Post A")).toStdString();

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
    ASSERT_TRUE(waitUntil([&] { return a.localRows() == 50; }, 30000)) << a.localRows();
    QThread::msleep(3000);
    EXPECT_EQ(serverRows(QStringLiteral("Post A")), u"40/40/40");
    admin.execScript(QStringLiteral("ALTER ROLE %1 LOGIN").arg(admin.quoteIdentifier(login)));
    ASSERT_TRUE(
        waitUntil([&] { return serverRows(QStringLiteral("Post A")) == u"50/50/50"; }, 90000))
        << serverRows(QStringLiteral("Post A")).toStdString();
    EXPECT_EQ(serverRows(QStringLiteral("Post B")), u"25/25/25");
}

} // namespace
