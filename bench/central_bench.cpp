// The central archive on PostgreSQL, against a server named by the environment that
// tests/support/pg-cluster.sh writes (CALVETRA_PG_SOCKET, CALVETRA_PG_PORT,
// CALVETRA_PG_SUPERUSER); tools/run-benchmarks.sh central starts one.
//   central_bench replicate ROWS
//     ROWS call records written by the recorder's writer into day archives of 10 days (one batch
//     of 100 per commit, as the pump stores a burst), their outbox sent by the replicator
//     (batches of 200 entries, one upsert per row, one transaction per batch), against the same
//     rows sent with COPY in one statement.
//   central_bench search ROWS_PER_DAY
//     20 workstations' year of calls generated on the server (ROWS_PER_DAY each a day), and one
//     workstation's year of day archives of the same size made by the writer; the same search
//     by a five-digit fragment of the number timed on both (three runs each, median): the server
//     query through the trigram index, and every day archive opened and searched in turn.
#include "recorder/archive/archivepaths.h"
#include "recorder/archive/callrecordwriter.h"
#include "recorder/archive/centraloutbox.h"
#include "recorder/archive/databaseconnections.h"
#include "recorder/archive/databaserepair.h"
#include "recorder/base/eventlog.h"
#include "recorder/base/runningconfig.h"
#include "recorder/central/centralreplicator.h"
#include "recorder/central/centralschema.h"
#include "recorder/central/pgconnection.h"
#include "shared/clock.h"
#include "shared/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QDate kFirstDay(2025, 1, 1);

double medianMs(int runs, const std::function<void()>& work)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

PgConnection::Keywords server(const QString& database)
{
    return {{QStringLiteral("host"), qEnvironmentVariable("CALVETRA_PG_SOCKET")},
            {QStringLiteral("port"), qEnvironmentVariable("CALVETRA_PG_PORT")},
            {QStringLiteral("user"), qEnvironmentVariable("CALVETRA_PG_SUPERUSER")},
            {QStringLiteral("dbname"), database}};
}

// A new database `name` with the central schema.
void freshDatabase(const QString& name)
{
    PgConnection admin(server(QStringLiteral("postgres")));
    admin.execScript(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    admin.execScript(QStringLiteral("CREATE DATABASE %1").arg(name));
    PgConnection db(server(name));
    CentralSchema::upgrade(db, name);
}

CallRecordRow callRow(const QDate& day, int i)
{
    CallRecordRow row;
    row.c1 = day;
    row.c2 = QTime(0, 0).addSecs(i * 7 % 86400);
    row.c3 = QString::number(200 + i % 20);
    row.c4 =
        QStringLiteral("07%1").arg((quint64(i) * 2654435761u) % 100000000, 8, 10, QLatin1Char('0'));
    row.c5 = QStringLiteral("T%1").arg(i % 8);
    row.c6 = QStringLiteral("00:01:%1").arg(i % 60, 2, 10, QLatin1Char('0'));
    row.c8 = QStringLiteral("Intrare");
    row.c10 = QStringLiteral("1");
    row.c12 = QString::number(i % 8 + 1);
    row.cnp = day.toString(QStringLiteral("yyyyMMdd")) +
              QStringLiteral("%1").arg(i, 14, 10, QLatin1Char('0'));
    return row;
}

// A program folder's archive and its writer, below the current folder.
struct LocalArchive
{
    LocalArchive() : dir(QDir::currentPath() + QStringLiteral("/central-bench-XXXXXX"))
    {
        QDir().mkpath(dir.path() + QStringLiteral("/Data"));
    }
    // `perDay` rows on each of `days` days, in batches of 100.
    void write(int days, int perDay, CentralOutbox* outbox)
    {
        writer.setCentralOutbox(outbox);
        for (int d = 0; d < days; ++d) {
            const QDate day = kFirstDay.addDays(d);
            for (int first = 0; first < perDay; first += 100) {
                writer.beginBatch();
                for (int i = first; i < std::min(perDay, first + 100); ++i) {
                    writer.beginItem();
                    writer.putInDayArchive(day, callRow(day, d * perDay + i));
                    writer.finish();
                }
                writer.endBatch();
            }
        }
    }

    QTemporaryDir dir;
    SystemClock clock;
    DatabaseKey key = DatabaseKey::derive(QStringLiteral("benchmark password"));
    DatabaseConnections connections{key};
    ArchivePaths paths{dir.path() + QStringLiteral("/Records/")};
    EventLog events{clock};
    DatabaseRepair repair{clock, events};
    RunningConfig config;
    CallRecordWriter writer{connections, paths, repair, config};
};

int replicate(int rows)
{
    const QString name = QStringLiteral("central_bench_replicate");
    freshDatabase(name);
    PgConnection admin(server(name));
    const QString login = CentralSchema::registerWorkstation(admin, name, QStringLiteral("Bench"),
                                                             QStringLiteral("b"));
    CentralSchema::registerWorkstation(admin, name, QStringLiteral("Copy"), QStringLiteral("c"));

    LocalArchive local;
    CentralOutbox outbox(local.dir.path() + QStringLiteral("/Data/CentralOutbox.dbe"), local.key);
    local.write(10, rows / 10, &outbox);
    std::vector<CallRecordRow> all;
    for (int d = 0; d < 10; ++d) {
        const QDate day = kFirstDay.addDays(d);
        for (int i = 0; i < rows / 10; ++i)
            all.push_back(callRow(day, d * (rows / 10) + i));
    }

    PgConnection::Keywords asWorkstation = server(name);
    asWorkstation[QStringLiteral("user")] = login;
    asWorkstation[QStringLiteral("password")] = QStringLiteral("b");
    PgConnection ws(asWorkstation);
    CentralReplicator replicator(outbox, local.paths, local.key, QStringLiteral("Bench"));
    QElapsedTimer t;
    t.start();
    qint64 sent = 0;
    for (;;) {
        const auto batch = replicator.sendBatch(ws);
        if (batch.entries == 0)
            break;
        sent += batch.rows;
    }
    const double replicationMs = double(t.nsecsElapsed()) / 1e6;

    QByteArray text;
    for (const CallRecordRow& r : all)
        text += QStringLiteral("Copy\t%1\t%2 %3\t%4\t%5\t%6\t%7\t\\N\t%8\t\t%9\tt\t%10\n")
                    .arg(r.cnp, r.c1.toString(Qt::ISODate), r.c2.toString(Qt::ISODate), r.c3, r.c4,
                         r.c5, QString::number(60 + r.c6.right(2).toInt()), r.c8, r.c10)
                    .arg(r.c12)
                    .toUtf8();
    t.restart();
    const qint64 copied = admin.copyIn(
        QStringLiteral("COPY calvetra.call_records (workstation, record_id, start_time, "
                       "extension, number, trunk, call_seconds, recording_seconds, call_type, "
                       "recording_id, kind, voice, line_id) FROM STDIN"),
        text);
    const double copyMs = double(t.nsecsElapsed()) / 1e6;
    std::printf("replicate %d rows: replicator %lld rows in %.0f ms (%.0f rows/s); COPY %lld rows "
                "in %.0f ms (%.0f rows/s); replication at %.0f %% of COPY\n",
                rows, sent, replicationMs, sent / replicationMs * 1000, copied, copyMs,
                copied / copyMs * 1000, 100.0 * copyMs / replicationMs);
    return sent == rows && copied == rows ? 0 : 1;
}

int search(int perDay)
{
    const QString name = QStringLiteral("central_bench_search");
    freshDatabase(name);
    PgConnection admin(server(name));
    for (int w = 1; w <= 20; ++w)
        CentralSchema::registerWorkstation(admin, name,
                                           QStringLiteral("W%1").arg(w, 2, 10, QLatin1Char('0')),
                                           QStringLiteral("w"));
    for (int m = 1; m <= 12; ++m)
        CentralSchema::ensureMonth(admin, kFirstDay.year(), m);
    QElapsedTimer t;
    t.start();
    // The same numbers as the local rows: 07 and eight digits from the row's number.
    for (int w = 1; w <= 20; ++w)
        admin.exec(
            QStringLiteral(
                "INSERT INTO calvetra.call_records (workstation, record_id, start_time, "
                "extension, number, trunk, call_seconds) "
                "SELECT $1, 'R' || i, $2::date + (i / $3::int) * interval '1 day' + "
                "((i * 7) % 86400) * interval '1 second', (200 + i % 20)::text, "
                "'07' || lpad(((i::bigint * 2654435761 + $4::bigint) % 100000000)::text, 8, '0'), "
                "'T' || (i % 8), 60 FROM generate_series(0, $3::int * 365 - 1) AS i"),
            {QStringLiteral("W%1").arg(w, 2, 10, QLatin1Char('0')), kFirstDay.toString(Qt::ISODate),
             perDay, qint64(w - 1) * 7919});
    admin.execScript(QStringLiteral("VACUUM ANALYZE calvetra.call_records"));
    const qint64 serverRows =
        admin.exec(QStringLiteral("SELECT count(*) FROM calvetra.call_records")).integer(0, 0);
    std::printf("search: %lld server rows generated in %.0f s\n", serverRows,
                double(t.nsecsElapsed()) / 1e9);

    LocalArchive local;
    t.restart();
    local.write(365, perDay, nullptr);
    std::printf("search: %d local rows in 365 day archives written in %.0f s\n", perDay * 365,
                double(t.nsecsElapsed()) / 1e9);

    const QString fragment = callRow(kFirstDay.addDays(200), 200 * perDay + 17).c4.mid(4, 5);
    qint64 centralFound = 0;
    const double centralMs = medianMs(3, [&] {
        const PgResult r = admin.exec(
            QStringLiteral("SELECT workstation, record_id, start_time, number FROM "
                           "calvetra.call_records WHERE number LIKE $1 ORDER BY start_time"),
            {QString(QStringLiteral("%") + fragment + u'%')});
        centralFound = r.rows();
    });
    qint64 localFound = 0;
    const double localMs = medianMs(3, [&] {
        localFound = 0;
        for (int d = 0; d < 365; ++d) {
            const auto archive = local.paths.callArchive(kFirstDay.addDays(d));
            Database day(QStringLiteral("bench"), local.key);
            day.open(archive.file, Database::OpenMode::ExistingOnly);
            localFound += qint64(day.select(QStringLiteral("SELECT CNP, C1, C2, C4 FROM \"%1\" "
                                                           "WHERE C4 LIKE ?")
                                                .arg(archive.table),
                                            {QString(QStringLiteral("%") + fragment + u'%')})
                                     .size());
        }
    });
    std::printf("search \"%%%s%%\": central %lld rows of %lld in %.1f ms; local year %lld rows of "
                "%d in %.1f ms\n",
                qPrintable(fragment), centralFound, serverRows, centralMs, localFound, perDay * 365,
                localMs);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (qEnvironmentVariable("CALVETRA_PG_PORT").isEmpty() || args.size() < 2) {
        std::fprintf(stderr,
                     "usage: central_bench replicate ROWS | search ROWS_PER_DAY\n"
                     "(with the environment of tests/support/pg-cluster.sh's cluster.env)\n");
        return 2;
    }
    try {
        if (args[0] == u"replicate")
            return replicate(args[1].toInt());
        if (args[0] == u"search")
            return search(args[1].toInt());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "central_bench: %s\n", e.what());
        return 3;
    }
    return 2;
}
