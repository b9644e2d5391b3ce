#pragma once

#include "shared/database.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <vector>

class Clock;
class EventLog;

// What the repair of one database file came to.
struct RepairOutcome
{
    enum class Result
    {
        NotDamaged,    // the file reads in full: nothing was changed
        Repaired,      // the readable rows are in a fresh file under the original name
        NotRepairable, // the file is as it was; `reason` says why
    };

    Result result = Result::NotDamaged;
    // Repaired: where the damaged file is kept ("<file>.damaged-<yyyyMMdd-hhmmss>").
    QString damagedCopy;
    qint64 rowsCopied = 0;
    // Stretches of rows that could not be read and are missing from the fresh file.
    int damagedStretches = 0;
    QString reason;
};

// One entry of the schema a file must have (an owner that knows its file gives it): a table,
// index or trigger and the statement that makes it.
struct ExpectedSchemaEntry
{
    QString type;
    QString name;
    QString sql;
};

// Checks the database file at `path` and, when it is damaged, rebuilds it: every row of every
// table that can still be read is copied, in rowid order, into a fresh file made with the
// same key; the damaged file (with its write-ahead log) is renamed aside and the fresh file
// takes the original name. The damaged file is only read, never changed or deleted. A file
// whose schema SQLite cannot read is rebuilt from its pages (CipherPages, PageSalvage) when
// its owner gives the schema it must have (`expected`; the main database): the schema rows
// that are whole, the tables they name, and the trees of tables whose schema rows were lost,
// each given to the table whose columns its rows fit; a table of `expected` that nothing was
// found of is made empty. Such a file is read into memory while it is rebuilt, which is why
// only files with an expected schema are. A file of which no page reads with the key (wrong
// password, not a database, its salt destroyed), and one without an expected schema whose
// schema cannot be read, are not repairable and stay as they are. No connection may be open
// on the file meanwhile.
// `pageSize` is the cipher page size the file most likely has; the other size in use is tried
// too, and the rebuilt file keeps the size the damaged one has.
RepairOutcome repairDatabaseFile(const QString& path, const DatabaseKey& key, const QDateTime& now,
                                 int pageSize = Database::kSmallPages,
                                 const std::vector<ExpectedSchemaEntry>& expected = {});

// The event-log line for an outcome of a repair; empty for NotDamaged.
QString repairEventText(const EventLog& events, const QString& path, const RepairOutcome& outcome);

// Repair of damaged database files, without asking: at opening, during a piece of work, and
// after work that swallowed its errors. Each repair, and each file that cannot be repaired,
// is written to the event log (a file that cannot be repaired once per run of the program).
//
// The repair renames the damaged file aside and puts a rebuilt file under its name, so no
// other connection of this process may be open on the file when it runs; a connection of
// another process (the launcher on the main database) keeps reading the damaged copy until it
// opens the file again.
class DatabaseRepair : public QObject
{
    Q_OBJECT

public:
    DatabaseRepair(const Clock& clock, EventLog& events, QObject* parent = nullptr);

    // Runs `work`, which uses `connection` (and may open it on a file first). When the work
    // fails with damage of the file the connection is on (DatabaseCorruption, SQLITE_CORRUPT
    // or SQLITE_NOTADB), the connection is closed, the file repaired and the work run once
    // more. A connection that was open when the damage was reported - the main database, kept
    // open for the whole run - is opened again first, on the same path with the same mode and
    // sharing, so the second run finds it as the first did. The error is passed on when the
    // file turns out not to be damaged or cannot be repaired (the connection is then opened
    // again when that still works), and when the second run fails too. The work must be safe
    // to run twice: a read, or changes made inside one transaction on this connection (a
    // failed transaction leaves nothing behind).
    void run(Database& connection, const std::function<void()>& work);

    // For owners whose work catches its own errors (the settings store, the live table's
    // writers): when `connection` reported damage since it was opened
    // (Database::damageReported), closes it, repairs its file, writes the event, opens it
    // again on the same path with the same mode and sharing (when it was open) and returns
    // true when the file was repaired. Returns false, changing nothing, when no damage was
    // reported; false when the file turned out not damaged or not repairable (the connection
    // is then opened again when that works). The report is cleared either way, so the same
    // damage is not acted on twice. Never throws: a failed reopening is a warning and leaves
    // the connection closed. Call it after the work, never from inside a statement's loop.
    bool repairIfDamaged(Database& connection);

    // Database::open with repair on open.
    void openRepairing(Database& connection, const QString& path, Database::OpenMode mode,
                       Database::Sharing sharing = Database::Sharing::Shared);

    // Repairs the file when it is damaged and writes the event; true when it was repaired.
    // No connection may be open on the file.
    bool repair(const QString& path, const DatabaseKey& key, int pageSize);

    // The schema the file at `path` must have: a repair that cannot read the file's own
    // schema gives the rows it finds to these tables, and makes those it finds nothing of.
    void expectSchema(const QString& path, std::vector<ExpectedSchemaEntry> schema);

Q_SIGNALS:
    // `path` holds a rebuilt file now; no connection of this process is open on it yet (the
    // one that met the damage is opened again after this). Rows the damage took are missing
    // from it: an owner that knows what a file must hold puts back what it can.
    void fileRepaired(const QString& path);

private:
    // Closes the connection, repairs its file and opens it again when `reopen`; true when
    // repaired. A failed reopening is a warning naming `where`.
    bool closeRepairReopen(Database& connection, bool reopen, const char* where);

    const Clock& m_clock;
    EventLog& m_events;
    // Files already reported as not repairable: reported once per run of the program.
    QSet<QString> m_reportedUnrepairable;
    QHash<QString, std::vector<ExpectedSchemaEntry>> m_expected;
};
