#include "recorder/archive/archivepaths.h"
#include "recorder/archive/callrecordwriter.h"
#include "recorder/archive/centraloutbox.h"
#include "recorder/archive/databaseconnections.h"
#include "recorder/archive/databaserepair.h"
#include "recorder/base/eventlog.h"
#include "recorder/base/runningconfig.h"
#include "recorder/central/centralreplication.h"
#include "recorder/central/centralreplicator.h"
#include "recorder/central/centralschema.h"
#include "tests/support/manualclock.h"
#include "tests/support/pgcluster.h"
#include "tests/support/testprogramfolder.h"
#include "tests/support/waituntil.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

namespace {

const QDate kDay(2026, 11, 30);

// A workstation's call-record writer with its outbox, and the replicator that sends the outbox
// to a database of its own on the test cluster, as the workstation's login role.
class CentralReplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PgConnection admin = db.superuser();
        CentralSchema::upgrade(admin, db.name());
        login = CentralSchema::registerWorkstation(admin, db.name(), kWorkstation, kPassword);
        writer.setCentralOutbox(&outbox);
    }
    PgConnection connect()
    {
        return PgConnection(db.socketConfig(kWorkstation).keywords(login, kPassword));
    }
    static CallRecordRow call(const QString& cnp, const QString& number,
                              const QString& recordingId = QString())
    {
        CallRecordRow row;
        row.c1 = kDay;
        row.c2 = QTime(23, 59, 58);
        row.c3 = QStringLiteral("201");
        row.c4 = number;
        row.c5 = QStringLiteral("T1");
        row.c6 = QStringLiteral("00:02:05");
        row.c7 = QStringLiteral("bad");
        row.c8 = QStringLiteral("Intrare");
        row.c9 = recordingId;
        row.c10 = QStringLiteral("1");
        row.c11 = true;
        row.c12 = QStringLiteral("3");
        row.cnp = cnp;
        return row;
    }
    // The server's rows as "record:number:call seconds:recording seconds", by record id.
    QStringList serverRows()
    {
        PgConnection admin = db.superuser();
        const PgResult r = admin.exec(QStringLiteral(
            "SELECT record_id || ':' || number || ':' || coalesce(call_seconds::text, '-') || ':' "
            "|| coalesce(recording_seconds::text, '-') || ':' || start_time || ':' || workstation "
            "FROM calvetra.call_records ORDER BY record_id"));
        QStringList rows;
        for (int i = 0; i < r.rows(); ++i)
            rows << r.text(i, 0);
        return rows;
    }
    static QString server(const char* record, const char* number)
    {
        return QStringLiteral("%1:%2:125:-:2026-11-30 23:59:58:Post 7")
            .arg(QString::fromLatin1(record), QString::fromLatin1(number));
    }

    const QString kWorkstation = QStringLiteral("Post 7");
    const QString kPassword = QStringLiteral("replication test");
    PgTestDatabase db;
    QString login;
    TestProgramFolder folder;
    ManualClock clock{QDateTime(kDay, QTime(23, 59))};
    DatabaseConnections connections{TestProgramFolder::key()};
    ArchivePaths paths{folder.path() + QStringLiteral("Records/")};
    EventLog events{clock};
    DatabaseRepair repair{clock, events};
    RunningConfig config;
    CallRecordWriter writer{connections, paths, repair, config};
    CentralOutbox outbox{folder.dataFolder() + QString::fromLatin1(CentralOutbox::kFileName),
                         TestProgramFolder::key()};
    CentralReplicator replicator{outbox, paths, TestProgramFolder::key(), kWorkstation};
};

TEST_F(CentralReplicationTest, AStoredCallAndItsMergeArriveOnceWithTypedColumns)
{
    writer.putInDayArchive(
        kDay, call(QStringLiteral("R1"), QStringLiteral("0721000111"), QStringLiteral("M1")));
    writer.finish();
    EXPECT_EQ(outbox.size(), 1);
    PgConnection conn = connect();
    const CentralReplicator::Sent first = replicator.sendBatch(conn);
    EXPECT_EQ(first.entries, 1);
    EXPECT_EQ(first.rows, 1);
    EXPECT_EQ(serverRows(), QStringList{server("R1", "0721000111")});

    // The merge of a call-detail line into the recording's row, by its recording id, in a batch.
    writer.beginBatch();
    writer.beginItem();
    writer.updateDayArchive(kDay, QStringLiteral("SET C4 = ? WHERE C9 = ?"),
                            {{QStringLiteral("0740999888"), QStringLiteral("M1")}});
    writer.finish();
    writer.endBatch();
    EXPECT_EQ(outbox.size(), 1);
    replicator.sendBatch(conn);
    EXPECT_EQ(serverRows(), QStringList{server("R1", "0740999888")});
    EXPECT_EQ(outbox.size(), 0);
    EXPECT_EQ(replicator.sendBatch(conn).entries, 0);
}

TEST_F(CentralReplicationTest, AServerLostMidBatchKeepsEveryEntryAndAReplayDoublesNothing)
{
    writer.beginBatch();
    for (const char* cnp : {"R1", "R2", "R3"}) {
        writer.beginItem();
        writer.putInDayArchive(kDay, call(QString::fromLatin1(cnp), QStringLiteral("0721")));
        writer.finish();
    }
    writer.endBatch();
    ASSERT_EQ(outbox.size(), 3);

    // The server ends the workstation's session (as a restart of the server would) before the
    // batch: it fails, and the outbox keeps all three.
    PgConnection lost = connect();
    db.superuser().exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                       "WHERE usename = $1"),
                        {login});
    EXPECT_THROW(replicator.sendBatch(lost), PgError);
    EXPECT_EQ(outbox.size(), 3);
    EXPECT_TRUE(serverRows().isEmpty());

    PgConnection again = connect();
    EXPECT_EQ(replicator.sendBatch(again, 2).rows, 2);
    // A kill after the server's commit and before the removal sends the same entries again.
    outbox.add({{kDay, QStringLiteral("CNP"), QStringLiteral("R1")}});
    while (replicator.sendBatch(again).entries > 0) {
    }
    EXPECT_EQ(serverRows(),
              (QStringList{server("R1", "0721"), server("R2", "0721"), server("R3", "0721")}));
}

TEST_F(CentralReplicationTest, AFullOutboxKeepsWholeDaysAndLosesNothing)
{
    CentralOutbox small{folder.dataFolder() + QStringLiteral("Small.dbe"), TestProgramFolder::key(),
                        4};
    writer.setCentralOutbox(&small);
    for (int i = 0; i < 20; ++i)
        writer.putInDayArchive(kDay, call(QStringLiteral("R%1").arg(i, 2, 10, QLatin1Char('0')),
                                          QStringLiteral("0721")));
    writer.finish();
    // Four rows by name, then one entry for the whole day.
    EXPECT_EQ(small.size(), 5);
    EXPECT_TRUE(small.nearLimit());
    CentralReplicator smallReplicator{small, paths, TestProgramFolder::key(), kWorkstation};
    PgConnection conn = connect();
    smallReplicator.sendBatch(conn);
    EXPECT_EQ(serverRows().size(), 20);
    EXPECT_EQ(small.size(), 0);
}

TEST_F(CentralReplicationTest, TheThreadReportsTheBacklogAndDrainsItOnceTheServerTakesIt)
{
    for (const char* cnp : {"R1", "R2", "R3"})
        writer.putInDayArchive(kDay, call(QString::fromLatin1(cnp), QStringLiteral("0721")));
    writer.finish();
    CentralConfig central = db.socketConfig(kWorkstation);
    central.user = login;
    const QString outboxPath = folder.dataFolder() + QString::fromLatin1(CentralOutbox::kFileName);
    std::vector<CentralBacklog> reports;
    std::vector<qint64> nearLimit;
    {
        // A wrong password: every round fails, the backlog stays and says why.
        CentralReplication refused(central, QStringLiteral("wrong"), outboxPath,
                                   paths.recordsFolder(), QString(), TestProgramFolder::key(), 6);
        QObject::connect(&refused, &CentralReplication::backlogChanged,
                         [&](const CentralBacklog& b) { reports.push_back(b); });
        QObject::connect(&refused, &CentralReplication::outboxNearLimit,
                         [&](qint64 entries, qint64) { nearLimit.push_back(entries); });
        refused.start();
        ASSERT_TRUE(waitUntil(
            [&] {
                QCoreApplication::processEvents();
                return !reports.empty();
            },
            10000));
    }
    EXPECT_EQ(reports.front().entries, 3);
    EXPECT_FALSE(reports.front().connected);
    EXPECT_TRUE(reports.front().problem.contains(u"password"_qs))
        << reports.front().problem.toStdString();
    EXPECT_EQ(nearLimit, std::vector<qint64>{3});
    EXPECT_TRUE(serverRows().isEmpty());

    reports.clear();
    CentralReplication replication(central, kPassword, outboxPath, paths.recordsFolder(), QString(),
                                   TestProgramFolder::key(), 6);
    QObject::connect(&replication, &CentralReplication::backlogChanged,
                     [&](const CentralBacklog& b) { reports.push_back(b); });
    replication.start();
    ASSERT_TRUE(waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return !reports.empty();
        },
        10000));
    replication.stop();
    EXPECT_EQ(reports.back().entries, 0);
    EXPECT_TRUE(reports.back().connected);
    EXPECT_TRUE(reports.back().problem.isEmpty());
    EXPECT_EQ(serverRows().size(), 3);
}

TEST_F(CentralReplicationTest, ReferencesTheOutboxCannotTakeAreOfferedAgainWithTheNext)
{
    // The outbox's folder is not there yet: its file cannot be written, the archive goes on.
    const QString later = folder.path() + QStringLiteral("later/");
    CentralOutbox unwritable{later + QString::fromLatin1(CentralOutbox::kFileName),
                             TestProgramFolder::key()};
    writer.setCentralOutbox(&unwritable);
    for (const char* cnp : {"R1", "R2"})
        writer.putInDayArchive(kDay, call(QString::fromLatin1(cnp), QStringLiteral("0721")));
    writer.finish();
    EXPECT_EQ(writer.dayArchiveRowsOf(kDay, QStringLiteral("R2"), QString()).size(), 1u);
    ASSERT_FALSE(QDir(later).exists());
    ASSERT_TRUE(QDir().mkpath(later));
    writer.putInDayArchive(kDay, call(QStringLiteral("R3"), QStringLiteral("0721")));
    writer.finish();
    EXPECT_EQ(unwritable.size(), 3);
}

} // namespace
