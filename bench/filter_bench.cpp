// The archive filter over a year of day archives, in a folder below the current folder:
//   filter_bench [DAYS] [ROWS]
// DAYS day archives (365 by default) of ROWS call records each (1000 by default), written by
// the recorder's own writer (one batch per day, as the pump stores a burst), are made once and
// kept in "filter-bench-archive-DAYSxROWS" for later runs, with unencrypted copies of the
// same files (sqlcipher_export) beside them.
//
// Timed, each three times (median):
//   - the filter over the whole range (ArchiveFilter start .. runToEnd, its day archives read
//     by its worker threads) with no condition, with an extension, and with a number pattern;
//   - the floor of each: the same queries (the same WHERE clause and bound values, one per day
//     file, INSERT INTO an in-memory table) over the unencrypted copies with the same SQLite
//     engine and no key, in this process;
//   - the call list after the filter with no condition: from "filter finished" to the model
//     showing its last row (the filter view opened: rows numbered in date, time, extension
//     order, the count, the last page), a page read in the middle, and a title-click sort.
#include "recorder/archive/archivepaths.h"
#include "recorder/archive/archiveschema.h"
#include "recorder/archive/callrecordrow.h"
#include "recorder/archive/callrecordwriter.h"
#include "recorder/archive/databaseconnections.h"
#include "recorder/archive/databaserepair.h"
#include "recorder/base/eventlog.h"
#include "recorder/base/runningconfig.h"
#include "recorder/browser/archivedaypool.h"
#include "recorder/browser/archivefilter.h"
#include "recorder/browser/calllistcolumns.h"
#include "recorder/browser/calllistmodel.h"
#include "recorder/browser/resultpages.h"
#include "shared/clock.h"
#include "shared/database.h"
#include "shared/formatdt.h"
#include "shared/tablelayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

const QString kPassword = QStringLiteral("benchmark password");
const QDate kFirstDay(2024, 1, 1);

double msSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

double medianMs(int runs, const std::function<void()>& work)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        ms.push_back(msSince(t));
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// The n-th row of a day: calls of 40 extensions on 4 trunks, and a share of recordings.
CallRecordRow dayRow(const QDate& day, int n)
{
    CallRecordRow row;
    row.c1 = day;
    row.c2 = QTime(0, 0).addSecs((n * 86) % 86400);
    const quint32 h = quint32(n) * 2654435761u ^ quint32(day.toJulianDay());
    row.c3 = QString::number(101 + h % 40);
    const int kind = int(h >> 8) % 10;
    if (kind < 7) {
        row.c4 = QStringLiteral("07%1").arg((h >> 4) % 100000000, 8, 10, QChar(u'0'));
        row.c5 = QStringLiteral("T%1").arg(1 + (h >> 12) % 4);
        row.c6 = QStringLiteral("00:01:05");
        row.c8 = QStringLiteral("Intrare");
        row.c10 = QString::number(1 + kind % 3);
        row.c11 = true;
    } else {
        row.c7 = QStringLiteral("00:00:42");
        row.c8 = QStringLiteral("Mesaj");
        row.c9 = FormatDT::compactDate(day) + QStringLiteral("%1").arg(n, 14, 10, QChar(u'0'));
        row.c10 = kind == 9 ? QStringLiteral("0") : QStringLiteral("7");
        row.c11 = kind != 9;
        row.c12 = row.c3;
    }
    row.cnp = FormatDT::compactDate(day) + QStringLiteral("%1").arg(n, 17, 10, QChar(u'0'));
    return row;
}

struct Archive
{
    QString folder;
    ArchivePaths encrypted;
    ArchivePaths plain;
    int days;

    Archive(const QString& f, int d)
        : folder(f), encrypted(f + QStringLiteral("/Records/")),
          plain(f + QStringLiteral("/Plain/")), days(d)
    {}

    QString marker() const { return folder + QStringLiteral("/complete"); }
};

bool make(const Archive& a, int rows, const DatabaseKey& key)
{
    if (QFileInfo::exists(a.marker()))
        return true;
    QDir(a.folder).removeRecursively();
    QDir().mkpath(a.folder);
    std::printf("writing %d day archives of %d rows in %s ...\n", a.days, rows,
                qPrintable(a.folder));
    std::fflush(stdout);
    SystemClock clock;
    EventLog events(clock);
    DatabaseRepair repair(clock, events);
    RunningConfig config;
    DatabaseConnections connections(key);
    CallRecordWriter writer(connections, a.encrypted, repair, config);
    for (int d = 0; d < a.days; ++d) {
        const QDate day = kFirstDay.addDays(d);
        writer.beginBatch();
        for (int n = 0; n < rows; ++n) {
            writer.beginItem();
            writer.putInDayArchive(day, dayRow(day, n));
            writer.finish();
        }
        if (!writer.endBatch().empty()) {
            std::fprintf(stderr, "the day archive of %s was not written\n",
                         qPrintable(day.toString()));
            return false;
        }
        // The unencrypted copy of the same file.
        const QString file = a.encrypted.callArchive(day).file;
        const QString copy = a.plain.callArchive(day).file;
        QDir().mkpath(QFileInfo(copy).absolutePath());
        // An empty file is an empty database; ATTACH does not create files on a connection
        // opened on an existing file.
        QFile(copy).open(QIODevice::WriteOnly);
        Database db(QStringLiteral("export"), key);
        db.open(file, Database::OpenMode::ExistingOnly);
        db.exec(QStringLiteral("ATTACH DATABASE ? AS plain KEY ''"), {copy});
        db.selectValue(QStringLiteral("SELECT sqlcipher_export('plain')"));
        db.exec(QStringLiteral("DETACH DATABASE plain"));
    }
    QFile marker(a.marker());
    return marker.open(QIODevice::WriteOnly);
}

// The floor: the filter's own query for each day file, over the unencrypted copies.
qint64 floorRun(const Archive& a, const FilterCriteria& criteria, const DatabaseKey& key)
{
    Database db(QStringLiteral("floor"), key);
    db.openInMemory();
    db.attachInMemory();
    QStringList columns;
    for (const FieldDef& field : ArchiveSchema::callRecord())
        columns << quoteIdentifier(field.name) + u' ' + sqlColumnType(field);
    db.exec(QStringLiteral("CREATE TABLE MEMORY.\"Temp\" (") + columns.join(QStringLiteral(", ")) +
            u')');
    const ListQuery condition = filterCondition(criteria);
    const QString names = CallRecordRow::columns().join(QStringLiteral(", "));
    for (QDate day = criteria.S; day <= criteria.E; day = day.addDays(1)) {
        const auto archive = a.plain.callArchive(day);
        if (!QFileInfo::exists(archive.file))
            continue;
        db.exec(QStringLiteral("ATTACH DATABASE ? AS day KEY ''"), {archive.file});
        db.exec(QStringLiteral("INSERT INTO MEMORY.\"Temp\" (") + names +
                    QStringLiteral(") SELECT ") + names + QStringLiteral(" FROM day.") +
                    quoteIdentifier(archive.table) + condition.sql,
                condition.params);
        db.exec(QStringLiteral("DETACH DATABASE day"));
    }
    return db.selectValue(QStringLiteral("SELECT count(*) FROM MEMORY.\"Temp\""))->toLongLong();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int days = argc > 1 ? std::max(1, std::atoi(argv[1])) : 365;
    const int rows = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;
    const DatabaseKey key = DatabaseKey::derive(kPassword);
    const Archive archive(QDir::currentPath() +
                              QStringLiteral("/filter-bench-archive-%1x%2").arg(days).arg(rows),
                          days);
    if (!make(archive, rows, key))
        return 1;

    SystemClock clock;
    EventLog events(clock);
    DatabaseConnections connections(key);
    // The main database stays open for the whole run, as in the recorder.
    connections.main.open(archive.folder + QStringLiteral("/MainDatabase.dbe"),
                          Database::OpenMode::CreateIfMissing);
    ArchiveFilter filter(connections.raport, archive.encrypted, events, clock);

    FilterCriteria year;
    year.S = kFirstDay;
    year.E = kFirstDay.addDays(days - 1);
    struct Query
    {
        const char* name;
        FilterCriteria criteria;
    };
    FilterCriteria extension = year;
    extension.extension = QStringLiteral("105");
    FilterCriteria number = year;
    number.number = QStringLiteral("555");
    const std::vector<Query> queries = {
        {"no condition", year}, {"extension", extension}, {"number pattern", number}};

    std::printf("filter days=%d rows_per_day=%d workers=%d\n", days, rows,
                ArchiveDayPool::workersForThisMachine());
    for (const Query& q : queries) {
        qint64 found = 0;
        const double filterMs = medianMs(3, [&] {
            filter.start(q.criteria, false);
            filter.runToEnd();
            found = filter.resultCount();
        });
        qint64 floorFound = 0;
        const double floorMs =
            medianMs(3, [&] { floorFound = floorRun(archive, q.criteria, key); });
        if (found != floorFound || !filter.skippedArchives().isEmpty()) {
            std::fprintf(stderr, "%s: the filter found %lld rows, the floor %lld\n", q.name,
                         static_cast<long long>(found), static_cast<long long>(floorFound));
            return 1;
        }
        std::printf("  %-15s rows=%lld filter_ms=%.1f floor_ms=%.1f ratio=%.2f\n", q.name,
                    static_cast<long long>(found), filterMs, floorMs, filterMs / floorMs);
    }

    // The call list over the result of the year with no condition.
    filter.start(year, false);
    filter.runToEnd();
    CallListModel model(connections.main);
    CallRecordRow last;
    const double showMs = medianMs(3, [&] {
        model.openFilter(connections.raport);
        last = model.rowAt(model.rowCount() - 1);
    });
    const int count = model.rowCount();
    // Pages in the middle, each read for the first time.
    std::vector<double> pageMs;
    for (int i = 0; i < 20; ++i) {
        const int at = count / 4 + i * 7 * ResultPages::kPageRows;
        QElapsedTimer t;
        t.start();
        model.rowAt(at);
        pageMs.push_back(msSince(t));
    }
    std::sort(pageMs.begin(), pageMs.end());
    const double sortMs = medianMs(3, [&] {
        model.sortByTitle(CallListColumns::C4);
        model.rowAt(model.rowCount() - 1);
    });
    std::printf("  list rows=%d last_row=%s %s show_last_row_ms=%.1f middle_page_ms=%.2f "
                "(max %.2f) title_sort_ms=%.1f\n",
                count, qPrintable(FormatDT::date(last.c1)), qPrintable(FormatDT::time(last.c2)),
                showMs, pageMs[pageMs.size() / 2], pageMs.back(), sortMs);
    return 0;
}
