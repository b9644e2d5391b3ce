// Trims the live table "Records" of a main database the way the recorder does after an insert:
// 1500 rows and "Monitor rows" 10, so that one PackTable deletes its limit of 1001 rows. The
// table is rebuilt before every round (not timed); the figures are the wall time of the trim.
//   packtable_bench [ROUNDS] [--row-by-row]
// --row-by-row deletes the same rows one at a time, each deletion its own commit, for
// comparison. The database lies in a temporary folder below the current folder, so that it is
// on the same disk as a real installation would be (not in a RAM-backed /tmp).
#include "recorder/archive/archiveschema.h"
#include "recorder/archive/packtable.h"
#include "shared/database.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTime>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRows = 1500;
constexpr int kMonitorRows = 10;

void fillRecords(Database& db)
{
    db.exec(QStringLiteral("DROP TABLE IF EXISTS Records"));
    db.createTable(ArchiveSchema::kRecordsTable, ArchiveSchema::callRecord());
    Transaction t(db);
    const QDate day(2024, 3, 14);
    for (int n = 0; n < kRows; ++n) {
        const QTime time = QTime(8, 0).addSecs(n * 7);
        db.exec(QStringLiteral("INSERT INTO Records (C1, C2, C3, C4, C5, C6, C7, C8, C9, C10, C11, "
                               "C12, CNP) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {day, time, QStringLiteral("101"), QStringLiteral("0722123456"),
                 QStringLiteral("T01"), QStringLiteral("00:01:23"), QStringLiteral("00:01:20"),
                 QStringLiteral("Apel intrat"), QStringLiteral("2024031408000012345678"),
                 QStringLiteral("1"), true, QStringLiteral("001"),
                 QString(QStringLiteral("20240314") + time.toString(QStringLiteral("hhmmss")) +
                         QStringLiteral("%1").arg(n, 11, 10, QChar(u'0')))});
    }
    t.commit();
}

// One commit per deletion: first row by record id, delete, commit; 1001 times.
int deleteRowByRow(Database& db)
{
    int deleted = 0;
    while (deleted < LiveTableTrim::kMaxDeletionsPerTrim) {
        db.exec(QStringLiteral("DELETE FROM Records WHERE rowid = "
                               "(SELECT rowid FROM Records ORDER BY CNP, rowid LIMIT 1)"));
        ++deleted;
    }
    return deleted;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 20;
    bool rowByRow = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QStringLiteral("--row-by-row"))
            rowByRow = true;
        else
            rounds = std::max(1, arg.toInt());
    }

    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/packtable_bench-XXXXXX"));
    Database db(QStringLiteral("CalvetraDatabase"),
                DatabaseKey::derive(QStringLiteral("benchmark password")));
    db.open(dir.filePath(ArchiveSchema::kMainDatabaseFile), Database::OpenMode::CreateIfMissing);

    std::vector<double> ms;
    for (int round = 0; round < rounds; ++round) {
        fillRecords(db);
        QElapsedTimer timer;
        timer.start();
        const int deleted = rowByRow ? deleteRowByRow(db) : PackTable(db, kMonitorRows);
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        const qint64 left =
            db.selectValue(QStringLiteral("SELECT count(*) FROM Records"))->toLongLong();
        if (deleted != LiveTableTrim::kMaxDeletionsPerTrim || left != kRows - deleted) {
            std::fprintf(stderr, "round %d: deleted %d, %lld rows left\n", round, deleted, left);
            return 1;
        }
    }
    std::sort(ms.begin(), ms.end());
    std::printf("packtable mode=%s rows=%d deleted=%d rounds=%d min_ms=%.2f median_ms=%.2f "
                "max_ms=%.2f\n",
                rowByRow ? "row-by-row" : "one-transaction", kRows,
                LiveTableTrim::kMaxDeletionsPerTrim, rounds, ms.front(), ms[ms.size() / 2],
                ms.back());
    return 0;
}
