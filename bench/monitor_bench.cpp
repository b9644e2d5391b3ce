// The monitor view while the recorder stores one row after another, in a program folder below
// the current folder:
//   monitor_bench [ROWS] [--top]
// "Monitor rows" is 1000 and "Records" starts with 1000 rows, as after a trim; the list is
// open in a CallListModel whose refresh() follows CallRecordWriter::recordsChanged, as the
// call list does while the monitor view is shown. ROWS rows (at least 600, a minute of rows
// at one every 100 ms; 1200 by default) are then written one by one as the intake stores a
// new call: the row in "Records", the row in the day call archive, finish() (which trims
// "Records" back to 1000 rows once a write has left it past 1500). The time per row is that
// whole step with the refreshes it triggers; the trim step is finish() when it trimmed,
// including the refresh that removes the trimmed rows.
//
// By default the model has read every row, as a view scrolled to the newest row at the end
// of the list has; --top leaves it with the rows of its first fetch, as a view at the top.
// No view is involved: this measures the model, which decides what a view is told.
#include "bench/benchprogramfolder.h"
#include "recorder/archive/archiveschema.h"
#include "recorder/archive/callrecordrow.h"
#include "recorder/archive/callrecordwriter.h"
#include "recorder/archive/databaseconnections.h"
#include "recorder/archive/packtable.h"
#include "recorder/browser/calllistmodel.h"
#include "recorder/browser/calllistorder.h"
#include "recorder/core/recorderengine.h"
#include "shared/clock.h"
#include "shared/database.h"
#include "shared/formatdt.h"
#include "shared/settingsstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

namespace {

constexpr int kMonitorRows = 1000;
const QDate kDay(2024, 3, 14);

// The n-th call of the day: a new call record as the call intake stores it.
CallRecordRow callRow(int n)
{
    CallRecordRow row;
    row.c1 = kDay;
    row.c2 = QTime(0, 0).addSecs(n * 3 % 86000);
    row.c3 = QString::number(201 + n % 8);
    row.c4 = QStringLiteral("0744%1").arg(n % 1000000, 6, 10, QChar(u'0'));
    row.c5 = QStringLiteral("T1");
    row.c6 = QStringLiteral("00:01:05");
    row.c8 = QStringLiteral("Intrare");
    row.c10 = QStringLiteral("1");
    row.cnp = QStringLiteral("20240314") + row.c2.toString(QStringLiteral("HHmmss")) +
              QStringLiteral("%1").arg(n, 11, 10, QChar(u'0'));
    return row;
}

struct Folder : BenchProgramFolder
{
    Folder() : BenchProgramFolder("monitor-bench") {}

    bool make()
    {
        if (!BenchProgramFolder::make())
            return false;
        engine->core().config().monitorRows = kMonitorRows;
        return true;
    }

    Database& main() { return engine->core().connections().main; }

    qint64 liveCount()
    {
        return main().selectValue(QStringLiteral("SELECT count(*) FROM \"Records\""))->toLongLong();
    }

    // "Records" as a trim leaves it: the newest kMonitorRows rows, numbered below 0.
    void fill()
    {
        Transaction t(main());
        const QString sql = QStringLiteral("INSERT INTO \"Records\" (") +
                            CallRecordRow::columns().join(QStringLiteral(", ")) +
                            QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (int n = 0; n < kMonitorRows; ++n) {
            CallRecordRow row = callRow(n);
            row.cnp = QStringLiteral("2024031300000%1").arg(n, 12, 10, QChar(u'0'));
            row.c1 = kDay.addDays(-1);
            QVariantList values = row.values();
            values[0] = FormatDT::date(row.c1);
            values[1] = FormatDT::time(row.c2);
            main().exec(sql, values);
        }
        t.commit();
    }
};

struct Figures
{
    std::vector<double> ms;

    double mean() const { return std::accumulate(ms.begin(), ms.end(), 0.0) / double(ms.size()); }
    double quantile(double q) const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        // The value below which a share q of the samples lie (nearest rank).
        const size_t rank = size_t(std::ceil(q * double(sorted.size())));
        return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
    }
    double max() const { return *std::max_element(ms.begin(), ms.end()); }
    void print(const char* name) const
    {
        if (ms.empty()) {
            std::printf("  %-26s none\n", name);
            return;
        }
        std::printf("  %-26s n=%zu mean_ms=%.2f median_ms=%.2f p99_ms=%.2f max_ms=%.2f\n", name,
                    ms.size(), mean(), quantile(0.5), quantile(0.99), max());
    }
};

double msSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    int rows = 1200;
    bool top = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--top") == 0)
            top = true;
        else
            rows = std::max(600, std::atoi(argv[i]));
    }

    Folder f;
    if (!f.make())
        return 1;
    f.fill();
    CallRecordWriter& writer = f.engine->writer();
    CallListModel model(f.main());
    if (!model.openMonitor(QString())) {
        std::fprintf(stderr, "the monitor view did not open\n");
        return 1;
    }
    while (!top && model.canFetchMore(QModelIndex()))
        model.fetchMore(QModelIndex());

    // Every refresh the writer asks for, timed on its own.
    double refreshMs = 0;
    int refreshes = 0;
    Figures refresh;
    QObject::connect(&writer, &CallRecordWriter::recordsChanged, &model, [&] {
        QElapsedTimer t;
        t.start();
        model.refresh();
        const double ms = msSince(t);
        refresh.ms.push_back(ms);
        refreshMs += ms;
        ++refreshes;
    });

    Figures perRow, store, trim, trimRefresh;
    const int first = kMonitorRows;
    for (int n = first; n < first + rows; ++n) {
        const CallRecordRow row = callRow(n);
        refreshMs = 0;
        QElapsedTimer t;
        t.start();
        writer.putLive(row);
        writer.putInDayArchive(kDay, row);
        const double stored = msSince(t) - refreshMs;
        const int refreshesBefore = refreshes;
        const double refreshBefore = refreshMs;
        QElapsedTimer finish;
        finish.start();
        writer.finish();
        const double finishMs = msSince(finish);
        perRow.ms.push_back(msSince(t));
        store.ms.push_back(stored);
        if (refreshes > refreshesBefore) {
            trim.ms.push_back(finishMs);
            trimRefresh.ms.push_back(refreshMs - refreshBefore);
        }
        // The list must follow "Records" (not timed).
        const qint64 live = f.liveCount();
        if (!top && model.rowCount() != live) {
            std::fprintf(stderr, "row %d: the list shows %d rows, \"Records\" holds %lld\n", n,
                         model.rowCount(), live);
            return 1;
        }
        if (live > LiveTableTrim::trimThreshold(kMonitorRows) + 1) {
            std::fprintf(stderr, "row %d: \"Records\" holds %lld rows\n", n, live);
            return 1;
        }
    }

    std::printf("monitor rows=%d monitor_rows=%d list=%s shown_at_end=%d\n", rows, kMonitorRows,
                top ? "first-fetch" : "all-read", model.rowCount());
    perRow.print("per row (store+trim+refresh)");
    store.print("store (live + day archive)");
    refresh.print("refresh");
    trim.print("trim step (finish)");
    trimRefresh.print("refresh after a trim");

    // What a refresh of the whole list is made of, on "Records" as the run left it: the
    // query alone, and the query with the rows turned into call records.
    Figures query, decoded;
    const ListQuery all = monitorQuery(QString(), ListOrder::monitor(), -1, 0);
    for (int round = 0; round < 50; ++round) {
        QElapsedTimer t;
        t.start();
        const std::vector<QVariantList> values = f.main().select(all.sql, all.params);
        query.ms.push_back(msSince(t));
        std::vector<CallRecordRow> records;
        for (const QVariantList& v : values)
            records.push_back(CallRecordRow::fromValues(v));
        decoded.ms.push_back(msSince(t));
    }
    std::printf("  whole list of %lld rows, 50 rounds:\n", f.liveCount());
    query.print("query");
    decoded.print("query + decoding");
    return 0;
}
