// Repairs a main database as a recorder has it after some months (the delivered texts, 300
// settings, 50 users, 1500 live rows, 2000 audit rows), damaged in two ways: a data page of
// "Parameters" (SQLite reads the schema; its readable rows are copied) and page 1, the file
// header and the root of the schema (rebuilt from the decrypted pages). The file is restored
// before every round (not timed); the figures are the wall time of the repair. Then the check
// of the audit trail against its 2000 witnessed heads.
//   repair_bench [ROUNDS]
// The folder lies below the current folder, on the disk a real installation would use.
#include "recorder/archive/archiveschema.h"
#include "recorder/archive/databaserepair.h"
#include "recorder/base/audittrail.h"
#include "recorder/core/recordercore.h"
#include "recorder/localisation/clipboardrows.h"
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

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

struct Figures
{
    double min = 0;
    double median = 0;
    double max = 0;
};

Figures figuresOf(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2], ms.back()};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10;
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/repair_bench-XXXXXX"));
    const QString path = dir.filePath(ArchiveSchema::kMainDatabaseFile);
    const DatabaseKey key = DatabaseKey::derive(QStringLiteral("benchmark password"));
    const SystemClock clock;
    const std::vector<ExpectedSchemaEntry> schema = RecorderCore::mainDatabaseSchema(clock);
    {
        Database db(QStringLiteral("CalvetraDatabase"), key);
        db.open(path, Database::OpenMode::CreateIfMissing);
        for (const ExpectedSchemaEntry& entry : schema)
            db.exec(entry.sql);
        QFile tsv(QStringLiteral(CALVETRA_SOURCE_DIR "/data/translate.tsv"));
        tsv.open(QIODevice::ReadOnly);
        ClipboardRows::importTable(db, QString::fromUtf8(tsv.readAll()));
        db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                               "WHERE i < 300) INSERT INTO Parameters (cxn, cx1) SELECT "
                               "'Setting ' || i, printf('%030d', i) FROM n"));
        db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                               "WHERE i < 50) INSERT INTO Users (C0, C1, C2, C3, C4, C5, CNP) "
                               "SELECT 'user' || i, printf('%049d', i), 'User', 'User ' || i, "
                               "'', 0, printf('%025d', i) FROM n"));
        db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                               "WHERE i < 1500) INSERT INTO Records (C1, C2, C3, C4, C7, C8, "
                               "C9, C10, C12, CNP) SELECT '2024-03-14', '09:00:00', '101', "
                               "'0722123456', '00:01:20', 'Apel intrat', "
                               "printf('%022d', i), '1', '001', printf('%025d', i) FROM n"));
        AuditTrail trail(db, clock);
        for (int n = 0; n < 2000; ++n)
            trail.append(QStringLiteral("ana"), AuditAction::Playback,
                         QStringLiteral("%1").arg(n, 22, 10, QChar(u'0')));
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    const QByteArray original = readAll(path);
    const qint64 pages = original.size() / Database::kSmallPages;

    const struct
    {
        const char* name;
        qint64 offset;
    } damages[] = {
        {"data-page", (pages / 2) * Database::kSmallPages},
        {"page-1", 16},
    };
    for (const auto& damage : damages) {
        std::vector<double> ms;
        RepairOutcome outcome;
        for (int round = 0; round < rounds; ++round) {
            for (const QString& name :
                 QDir(dir.path()).entryList({ArchiveSchema::kMainDatabaseFile + u'*'}, QDir::Files))
                QFile::remove(dir.filePath(name));
            QByteArray bytes = original;
            bytes.replace(int(damage.offset), Database::kSmallPages - 16,
                          QByteArray(Database::kSmallPages - 16, '\xA5'));
            writeAll(path, bytes);
            QElapsedTimer timer;
            timer.start();
            outcome = repairDatabaseFile(path, key, QDateTime::currentDateTime(),
                                         Database::kSmallPages, schema);
            ms.push_back(double(timer.nsecsElapsed()) / 1e6);
            if (outcome.result != RepairOutcome::Result::Repaired) {
                std::fprintf(stderr, "%s: not repaired: %s\n", damage.name,
                             qPrintable(outcome.reason));
                return 1;
            }
        }
        const Figures f = figuresOf(ms);
        std::printf("repair damage=%s pages=%lld rows_kept=%lld rounds=%d min_ms=%.1f "
                    "median_ms=%.1f max_ms=%.1f\n",
                    damage.name, pages, outcome.rowsCopied, rounds, f.min, f.median, f.max);
    }

    writeAll(path, original);
    for (const QString& side : {QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + side);
    Database db(QStringLiteral("CalvetraDatabase"), key);
    db.open(path, Database::OpenMode::ExistingOnly);
    const AuditTrail trail(db, clock);
    std::vector<double> ms;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        const AuditTrail::WitnessCheck check = trail.verifyWitnesses();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (check.kind != AuditTrail::WitnessCheck::Kind::Fits || check.witnessed != 2000) {
            std::fprintf(stderr, "witnesses: %s\n", qPrintable(check.reason));
            return 1;
        }
    }
    const Figures f = figuresOf(ms);
    std::printf("audit witnesses=2000 rounds=%d min_ms=%.1f median_ms=%.1f max_ms=%.1f\n", rounds,
                f.min, f.median, f.max);
    return 0;
}
