// The call intake on day archives of 1 000, 10 000 and 100 000 rows, each in a program folder
// below the current folder (on the disk a real installation uses):
//   intake_bench [--rows N[,N...]] [LINES [BATCH]]
// For a line that merges into a recording and for one that stores a new call, the median time
// of adaugaapel per line, against the floor: the same select, and the same insert, done
// directly with SQLCipher on an already open file. Each line on its own (every write committed
// by itself, as outside the queue pump), and in batches of BATCH lines as the pump takes them
// (one commit per batch and connection): the median over the batches of the time per line,
// the batch's commit included. The last line compares the batched cost at the largest archive
// with that at the smallest.
#include "recorder/archive/archivepaths.h"
#include "recorder/archive/archiveschema.h"
#include "recorder/archive/databaseconnections.h"
#include "recorder/archive/dayarchive.h"
#include "recorder/archive/handoffqueues.h"
#include "recorder/core/recorderengine.h"
#include "recorder/intake/callintake.h"
#include "recorder/intake/callmatching.h"
#include "shared/clock.h"
#include "shared/database.h"
#include "shared/settingsstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace {

const QByteArray kPassword = "benchmark password";
// About what the pump's 50 ms budget takes per tick at 1 to 2 ms a line; BATCH sets another
// size (1: a single call arriving, the common case).
constexpr int kDefaultBatchLines = 25;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QString callLine(const QTime& time, const QString& extension)
{
    return QStringLiteral("^C_SMDR|1@|2024-03-14|2@|%1|3@|%2|4@|0744111222|5@|40|6@||7@||8@||9@||"
                          "10@||11@|1|12@|T1|13@|")
        .arg(time.toString(QStringLiteral("HH:mm:ss")), extension);
}

struct Figures
{
    double mergeBatched = 0;
    double storeBatched = 0;
};

constexpr qint64 kDayMs = 24 * 3600 * 1000 - 1;

// The benchmark on a day archive of `archiveRows` recordings; nullopt when the recorder could
// not be made.
std::optional<Figures> measure(int archiveRows, int lines, int batchLines)
{
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/intake-bench-XXXXXX"));
    QDir().mkpath(dir.path() + QStringLiteral("/Data"));
    QFile conf(dir.path() + QStringLiteral("/Data/database.conf"));
    conf.open(QIODevice::WriteOnly);
    conf.write("DatabasePassword=" + kPassword + "\n");
    conf.close();
    const DatabaseKey key = DatabaseKey::derive(QString::fromUtf8(kPassword));
    {
        Database db(QStringLiteral("setup"), key);
        db.open(dir.path() + QStringLiteral("/Data/MainDatabase.dbe"),
                Database::OpenMode::CreateIfMissing);
        SettingsStore(db).Param_Exists(QStringLiteral("Language"));
        db.createTable(ArchiveSchema::kRecordsTable, ArchiveSchema::callRecord());
        // As the recorder's start-up leaves it.
        ArchiveSchema::ensureIndexes(db, ArchiveSchema::kRecordsTable,
                                     ArchiveSchema::liveRecordsIndexes());
    }
    SystemClock clock;
    RecorderEngine engine(clock, dir.path(), {});
    RecorderCore& core = engine.core();
    QString error;
    if (!engine.create(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return std::nullopt;
    }
    // Extension lines 201 ... 208, all active.
    for (int n = 0; n < 8; ++n)
        core.config().lines[static_cast<size_t>(n)] = {QString(), true, QString::number(201 + n),
                                                       7};
    core.config().monitorRows = 1000;

    // The archive's recordings spread over the day and over extensions 202 ... 207, and recordings
    // for the merge lines of extension 201 at the times the lines will name (two sets: one for the
    // lines on their own, one for the batches). Extension 208 has no recordings.
    const auto archive = core.paths().callArchive(QDate(2024, 3, 14));
    {
        Database db(QStringLiteral("setup"), key);
        DayArchive::openForWriting(db, archive.file, archive.table, ArchiveSchema::callRecord());
        Transaction t(db);
        for (int i = 0; i < archiveRows; ++i) {
            db.exec(QStringLiteral("INSERT INTO ") + archive.table +
                        QStringLiteral(" (C1, C2, C3, C7, C9, C10, C11, C12, CNP) VALUES "
                                       "('2024-03-14', ?, ?, '00:00:30', ?, '7', 1, ?, ?)"),
                    {QTime(0, 0).addMSecs(int(qint64(i) * kDayMs / archiveRows)),
                     QString::number(202 + i % 6), QStringLiteral("R%1").arg(i),
                     QString::number(202 + i % 6), QStringLiteral("K%1").arg(i)});
        }
        for (int i = 0; i < lines; ++i)
            db.exec(QStringLiteral("INSERT INTO ") + archive.table +
                        QStringLiteral(" (C1, C2, C3, C9, C10, C11, C12, CNP) VALUES "
                                       "('2024-03-14', ?, '201', ?, '7', 1, '201', ?)"),
                    {QTime(1, 0).addSecs(i * 300), QStringLiteral("M%1").arg(i),
                     QStringLiteral("MK%1").arg(i)});
        // Each outside the windows of the other set's lines.
        for (int i = 0; i < lines; ++i)
            db.exec(QStringLiteral("INSERT INTO ") + archive.table +
                        QStringLiteral(" (C1, C2, C3, C9, C10, C11, C12, CNP) VALUES "
                                       "('2024-03-14', ?, '201', ?, '7', 1, '201', ?)"),
                    {QTime(1, 2, 40).addSecs(i * 300), QStringLiteral("B%1").arg(i),
                     QStringLiteral("BK%1").arg(i)});
        t.commit();
    }

    CallIntake& intake = engine.intake();
    std::vector<double> merge, store, floorSelect, floorInsert;
    QElapsedTimer t;
    for (int i = 0; i < lines; ++i) {
        t.start();
        QString recordId;
        intake.adaugaapel(callLine(QTime(1, 0, 20).addSecs(i * 300), QStringLiteral("201")),
                          recordId);
        merge.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        // Extension 208 has no recordings: every line is a new call.
        recordId.clear();
        intake.adaugaapel(callLine(QTime(1, 2, 30).addSecs(i * 300), QStringLiteral("208")),
                          recordId);
        store.push_back(double(t.nsecsElapsed()) / 1e6);
    }

    // The same kinds of lines in batches, as the queue pump hands them over.
    std::vector<double> mergeBatched, storeBatched;
    for (int first = 0; first + batchLines <= lines; first += batchLines) {
        t.start();
        intake.beginBatch();
        for (int i = first; i < first + batchLines; ++i) {
            QString recordId;
            intake.adaugaapel(callLine(QTime(1, 2, 45).addSecs(i * 300), QStringLiteral("201")),
                              recordId);
        }
        intake.endBatch();
        mergeBatched.push_back(double(t.nsecsElapsed()) / 1e6 / batchLines);
        t.restart();
        intake.beginBatch();
        for (int i = first; i < first + batchLines; ++i) {
            QString recordId;
            intake.adaugaapel(callLine(QTime(1, 4, 0).addSecs(i * 300), QStringLiteral("208")),
                              recordId);
        }
        intake.endBatch();
        storeBatched.push_back(double(t.nsecsElapsed()) / 1e6 / batchLines);
    }

    Database open(QStringLiteral("floor"), key);
    open.open(archive.file, Database::OpenMode::ExistingOnly);
    for (int i = 0; i < lines; ++i) {
        const auto window = CallMatching::searchWindow(
            QTime(1, 0, 20).addSecs(i * 300), QTime(0, 0, 40), QTime(0, 1, 30), QTime(0, 1, 30));
        t.start();
        CallMatching::recordingsForCall(open, archive.table, window, QStringLiteral("7"),
                                        QStringLiteral("201"), QStringLiteral("T1"));
        floorSelect.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        Transaction tx(open);
        open.exec(QStringLiteral("INSERT INTO ") + archive.table +
                      QStringLiteral(" (C1, C2, C3, C4, C5, C6, C10, C11, CNP) VALUES "
                                     "('2024-03-14', '12:00:00', '208', '0744', 'T1', "
                                     "'00:00:40', '2', 1, ?)"),
                  {QStringLiteral("F%1").arg(i)});
        tx.commit();
        floorInsert.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("intake rows=%d lines=%d merge_median_ms=%.2f floor_select_median_ms=%.2f "
                "new_call_median_ms=%.2f floor_insert_median_ms=%.2f\n",
                archiveRows, lines, median(merge), median(floorSelect), median(store),
                median(floorInsert));
    Figures figures;
    if (!mergeBatched.empty()) {
        figures.mergeBatched = median(mergeBatched);
        figures.storeBatched = median(storeBatched);
        std::printf("intake batched rows=%d batch_lines=%d batches=%zu merge_ms_per_line=%.2f "
                    "new_call_ms_per_line=%.2f\n",
                    archiveRows, batchLines, mergeBatched.size(), figures.mergeBatched,
                    figures.storeBatched);
    }
    std::fflush(stdout);
    return figures;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    std::vector<int> rowCounts{1000, 10000, 100000};
    std::vector<int> numbers;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < argc) {
            rowCounts.clear();
            for (const QString& n : QString::fromLocal8Bit(argv[++i]).split(u','))
                rowCounts.push_back(std::max(1, n.toInt()));
        } else {
            numbers.push_back(std::atoi(argv[i]));
        }
    }
    const int lines = numbers.size() > 0 ? std::max(1, numbers[0]) : 200;
    const int batchLines = numbers.size() > 1 ? std::max(1, numbers[1]) : kDefaultBatchLines;
    std::vector<Figures> all;
    for (const int rows : rowCounts) {
        const auto figures = measure(rows, lines, batchLines);
        if (!figures)
            return 1;
        all.push_back(*figures);
    }
    if (all.size() > 1 && all.front().mergeBatched > 0 && all.front().storeBatched > 0)
        std::printf("intake batched rows=%d against rows=%d merge_ratio=%.2f new_call_ratio=%.2f\n",
                    rowCounts.back(), rowCounts.front(),
                    all.back().mergeBatched / all.front().mergeBatched,
                    all.back().storeBatched / all.front().storeBatched);
    return 0;
}
