#pragma once

#include "shared/database.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <functional>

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

// Checks the database file at `path` and, when it is damaged, rebuilds it: every row of every
// table that can still be read is copied, in rowid order, into a fresh file made with the
// same key; the damaged file (with its write-ahead log) is renamed aside and the fresh file
// takes the original name. The damaged file is only read, never changed or deleted. A file
// whose first page or schema cannot be read with the key (wrong password, not a database) is
// not repairable and stays as it is. No connection may be open on the file meanwhile.
RepairOutcome repairDatabaseFile(const QString& path, const DatabaseKey& key, const QDateTime& now);

// The event-log line for an outcome of a repair; empty for NotDamaged.
QString repairEventText(const QString& path, const RepairOutcome& outcome);

// Repair on open: a database file that reports damage when it is opened or first used is
// repaired at once, without asking, and the work goes on with the repaired file. Each repair,
// and each file that cannot be repaired, is written to the event log.
class DatabaseRepair
{
public:
    DatabaseRepair(const Clock& clock, EventLog& events);

    // Runs `work`, which opens `connection` on a file and uses it. When the work fails because
    // the file the connection was on reports damage (SQLITE_CORRUPT or SQLITE_NOTADB), the
    // connection is closed, the file repaired and the work run once more. The error is passed
    // on when the file turns out not to be damaged or cannot be repaired, and when the second
    // run fails too. The work must be safe to run twice: a read, or changes made inside one
    // transaction on this connection (a failed transaction leaves nothing behind).
    void run(Database& connection, const std::function<void()>& work);

    // Database::open with repair on open.
    void openRepairing(Database& connection, const QString& path, Database::OpenMode mode,
                       Database::Sharing sharing = Database::Sharing::Shared);

    // Repairs the file when it is damaged and writes the event; true when it was repaired.
    bool repair(const QString& path, const DatabaseKey& key);

private:
    const Clock& m_clock;
    EventLog& m_events;
    // Files already reported as not repairable: reported once per run of the program.
    QSet<QString> m_reportedUnrepairable;
};
