// The call intake on a day archive of 10 000 rows, in a program folder below the current
// folder (on the disk a real installation uses):
//   intake_bench [LINES]
// For a line that merges into a recording and for one that stores a new call, the median time
// of adaugaapel per line, against the floor: the same select, and the same insert, done
// directly with SQLCipher on an already open file. Each line on its own (every write committed
// by itself, as outside the queue pump), and in batches of kBatchLines lines as the pump takes
// them (one commit per batch and connection): the median over the batches of the time per line,
// the batch's commit included.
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
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QByteArray kPassword = "benchmark password";
constexpr int kArchiveRows = 10000;
// About what the pump's 50 ms budget takes per tick at 1 to 2 ms a line; a second argument
// sets another size (1: a single call arriving, the common case).
int kBatchLines = 25;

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

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 200;
    if (argc > 2)
        kBatchLines = std::max(1, std::atoi(argv[2]));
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
    }
    SystemClock clock;
    RecorderEngine engine(clock, dir.path(), {});
    RecorderCore& core = engine.core();
    QString error;
    if (!engine.create(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // Extension lines 201 ... 208, all active.
    for (int n = 0; n < 8; ++n)
        core.config().lines[static_cast<size_t>(n)] = {QString(), true, QString::number(201 + n),
                                                       7};
    core.config().monitorRows = 1000;

    // 10 000 recordings of the day, spread over extensions 202 ... 207, and recordings for the
    // merge lines of extension 201 at the times the lines will name (two sets: one for the lines
    // on their own, one for the batches). Extension 208 has no recordings.
    const auto archive = core.paths().callArchive(QDate(2024, 3, 14));
    {
        Database db(QStringLiteral("setup"), key);
        DayArchive::openForWriting(db, archive.file, archive.table, ArchiveSchema::callRecord());
        Transaction t(db);
        for (int i = 0; i < kArchiveRows; ++i) {
            db.exec(QStringLiteral("INSERT INTO ") + archive.table +
                        QStringLiteral(" (C1, C2, C3, C7, C9, C10, C11, C12, CNP) VALUES "
                                       "('2024-03-14', ?, ?, '00:00:30', ?, '7', 1, ?, ?)"),
                    {QTime(0, 0).addSecs(i * 8), QString::number(202 + i % 6),
                     QStringLiteral("R%1").arg(i), QString::number(202 + i % 6),
                     QStringLiteral("K%1").arg(i)});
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
    for (int first = 0; first + kBatchLines <= lines; first += kBatchLines) {
        t.start();
        intake.beginBatch();
        for (int i = first; i < first + kBatchLines; ++i) {
            QString recordId;
            intake.adaugaapel(callLine(QTime(1, 2, 45).addSecs(i * 300), QStringLiteral("201")),
                              recordId);
        }
        intake.endBatch();
        mergeBatched.push_back(double(t.nsecsElapsed()) / 1e6 / kBatchLines);
        t.restart();
        intake.beginBatch();
        for (int i = first; i < first + kBatchLines; ++i) {
            QString recordId;
            intake.adaugaapel(callLine(QTime(1, 4, 0).addSecs(i * 300), QStringLiteral("208")),
                              recordId);
        }
        intake.endBatch();
        storeBatched.push_back(double(t.nsecsElapsed()) / 1e6 / kBatchLines);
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
                kArchiveRows, lines, median(merge), median(floorSelect), median(store),
                median(floorInsert));
    if (!mergeBatched.empty())
        std::printf("intake batched batch_lines=%d batches=%zu merge_ms_per_line=%.2f "
                    "new_call_ms_per_line=%.2f\n",
                    kBatchLines, mergeBatched.size(), median(mergeBatched), median(storeBatched));
    return 0;
}
