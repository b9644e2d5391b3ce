// The disk guard's check and the retention's removal of a year of day folders.
//   storage_bench [CHECKS]
// The check runs CHECKS times (default 10000) on the file system of the current folder; the
// figures are the median and the slowest single check. Then 365 day folders, each with a call
// archive and the attachment archives of eight lines (64 KiB each, ~36 MiB in all), are
// removed by the retention one step at a time: the figures are the slowest step (the longest
// the window's event loop is held) and the whole run. Everything lies in a temporary folder
// below the current folder, on the same disk as a real installation.
#include "recorder/archive/annotationarchive.h"
#include "recorder/archive/archivepaths.h"
#include "recorder/archive/archiveretention.h"
#include "recorder/archive/calllineconsumer.h"
#include "recorder/archive/diskguard.h"
#include "recorder/archive/freespace.h"
#include "recorder/archive/pendingcalllines.h"
#include "recorder/base/audittrail.h"
#include "recorder/base/eventlog.h"
#include "recorder/base/runningconfig.h"
#include "recorder/base/storagetexts.h"
#include "shared/clock.h"
#include "shared/database.h"
#include "shared/databasekey.h"
#include "shared/formatdt.h"
#include "shared/translationstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct NoCallLines final : CallLineConsumer
{
    Outcome adaugaapel(const QString&, QString&) override { return Outcome::Done; }
    std::optional<QDate> archiveDayOf(const QString&) const override { return std::nullopt; }
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int checks = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/storage-bench-XXXXXX"));
    const QString root = dir.path() + u'/';
    const SystemClock clock;
    EventLog events(clock);
    // No translation table: the events carry the ids and their values, which costs the same.
    const TranslationStore translations;
    StorageTexts texts(translations);

    FileSystemFreeSpace space(root);
    DiskGuard guard(clock, space, events, texts);
    std::vector<double> checkUs;
    checkUs.reserve(size_t(checks));
    QElapsedTimer t;
    for (int i = 0; i < checks; ++i) {
        t.start();
        guard.TMDiskTimer();
        checkUs.push_back(double(t.nsecsElapsed()) / 1000.0);
    }
    std::printf("disk guard check: median %.1f us, slowest %.1f us (%d checks)\n", median(checkUs),
                *std::max_element(checkUs.begin(), checkUs.end()), checks);

    // A year of day folders, ending 400 days ago.
    const QString records = root + QStringLiteral("Records/");
    ArchivePaths paths(records);
    const QDate today = clock.now().date();
    const QByteArray archive(64 * 1024, 'x');
    for (int back = 400; back < 400 + 365; ++back) {
        const QDate day = today.addDays(-back);
        const QString folder = paths.dirrecord(FormatDT::date(day));
        QDir().mkpath(folder);
        QFile rec(folder + QStringLiteral("Rec_") + FormatDT::compactDate(day) +
                  QStringLiteral(".dbe"));
        if (rec.open(QIODevice::WriteOnly))
            rec.write(archive);
        for (int line = 1; line <= 8; ++line) {
            const QString box = folder + QStringLiteral("RECBox_00%1/").arg(line);
            QDir().mkpath(box);
            QFile msg(box + QStringLiteral("Msg_") + FormatDT::compactDate(day) +
                      QStringLiteral(".dbe"));
            if (msg.open(QIODevice::WriteOnly))
                msg.write(archive);
        }
    }
    QDir().mkpath(root + QStringLiteral("Data"));
    Database db(QStringLiteral("CalvetraDatabase"), DatabaseKey::derive(QStringLiteral("bench")));
    db.open(root + QStringLiteral("Data/MainDatabase.dbe"), Database::OpenMode::CreateIfMissing);
    AuditTrail audit(db, clock);
    audit.ensureTable();
    RunningConfig config;
    config.keepArchiveDays = 30;
    // No call-detail line waits, as in normal running: the pending store is empty.
    PendingCallLines pendingLines(root + QStringLiteral("Messages/CallLines.pending"));
    const NoCallLines callLines;
    AnnotationArchive annotations(paths, db.key());
    ArchiveRetention retention(RetentionContext{clock, config, paths,
                                                root + QStringLiteral("Messages/"), events, texts,
                                                audit, pendingLines, callLines, annotations});
    QElapsedTimer total;
    total.start();
    t.start();
    retention.TMRetentionTimer();
    const double planMs = double(t.nsecsElapsed()) / 1e6;
    std::vector<double> stepMs;
    bool more = retention.plannedRemovals() > 0;
    while (more) {
        t.start();
        more = retention.TMStepTimer();
        stepMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("retention: plan of %zu day folders %.1f ms; removal step median %.2f ms, "
                "slowest %.2f ms; whole run %.0f ms (steps %d ms apart in the recorder)\n",
                stepMs.size(), planMs, median(stepMs),
                stepMs.empty() ? 0 : *std::max_element(stepMs.begin(), stepMs.end()),
                double(total.nsecsElapsed()) / 1e6, ArchiveRetention::kStepPeriodMs);
    const bool allGone = retention.dayFolders().empty();
    std::printf("retention: %s\n", allGone ? "every day folder removed" : "day folders left");
    return allGone ? 0 : 1;
}
