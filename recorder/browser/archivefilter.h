#pragma once

#include "recorder/archive/archivepaths.h"
#include "recorder/browser/calllistorder.h"
#include "recorder/browser/filtercriteria.h"

#include <QDate>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <memory>
#include <set>

class ArchiveDayPool;
class Clock;
class DayRows;
class Database;
class EventLog;
class Transaction;
struct sqlite3_stmt;

// The conditions of the day query for `criteria`, as a WHERE clause over the call-record
// columns with every value bound: the date and time range (on the first and the last day only
// from T1 and up to T2, unless T1 is 00:00:00 and T2 23:59:59), the extension (C3 equal), the
// number (C4 like "%" + text + "%"), the trunk (C5 equal) and the kinds (C10 among the chosen
// kinds, C11 among the chosen voice flags). Texts are bound exactly as typed. `sql` is
// " WHERE ..." (never empty: the date is always a condition).
ListQuery filterCondition(const FilterCriteria& criteria);

// Collects the call records of every day archive from day S to day E that meet the criteria
// into the in-memory table MEMORY."Temp" of `connection` (the filter's connection, opened in
// memory when it is not open). The day archives are read by a few worker threads, each with
// its own connection that attaches one day archive at a time with the key: the decryption of
// the pages is all the cost of a day, and the days are independent. Their matching rows come
// back to this thread in day order and go into "Temp" by one prepared statement, a
// transaction per day, so that "Temp" holds the same rows in the same order as a read of the
// days one after another.
//
// The work is done in steps so that the window keeps drawing: start() prepares an empty
// "Temp", each step() hands the next days to the workers (at most kDaysInFlight days are read
// and not yet merged) and merges the next day's rows, waiting for them if need be; a timer
// runs steps for about kStepBudgetMs per turn of the event loop until the range is done or
// cancel() is called; then finished() is emitted. Days without an archive cost only a look at
// the folders: a missing year or month folder skips the whole year or month, so that a range
// of any length costs only the days that have archives.
//
// A day archive that cannot be read (damaged, another key, its query fails) is skipped: an
// event in the event log names it, a warning says why, and the filter goes on. A day archive
// is read with exclusive locking while it is attached (a few milliseconds), or with normal
// locking when another connection has it open. "Temp" exists after every start(), with the
// rows of the days merged so far when the run was cancelled.
class ArchiveFilter : public QObject
{
    Q_OBJECT

public:
    static constexpr int kStepBudgetMs = 40;
    // The folders and files a step looks at before it gives the event loop back.
    static constexpr int kLooksPerStep = 400;
    // Days handed to the workers and not yet merged, at most: bounds the rows held in memory.
    static constexpr int kDaysInFlight = 12;
    // Days merged into "Temp" between two commits when runToEnd() or the timer runs the steps.
    static constexpr int kDaysPerCommit = 32;
    // Rows put into "Temp" by one statement, at most (fewer when their values would pass the
    // engine's limit of 999 bound values).
    static constexpr int kRowsPerInsert = 32;
    static inline const QString kSchema = QStringLiteral("MEMORY");
    static inline const QString kResultTable = QStringLiteral("Temp");

    ArchiveFilter(Database& connection, const ArchivePaths& paths, EventLog& events,
                  const Clock& clock, QObject* parent = nullptr);
    ~ArchiveFilter() override;

    // Drops the previous result and begins a run over the range of `criteria` with an empty
    // "Temp"; the timer runs it unless `autoRun` is false (then step() does). A run still going
    // is cancelled first (without finished()). False, with nothing running, when "Temp" cannot
    // be made.
    bool start(const FilterCriteria& criteria, bool autoRun = true);
    // Works on the range until one day archive was merged or kLooksPerStep folders and files
    // were looked at. True while days are left; a step after the end does nothing.
    bool step();
    // Runs steps until the range is done (tools and benchmarks).
    void runToEnd();
    // Stops the run: the workers take no further day and what they read is dropped; "Temp"
    // keeps the rows of the days merged so far. finished(true) follows at once. Nothing when
    // no run is going.
    void cancel();
    // Drops "Temp" (the monitor view discards the result); a running filter stops without
    // finished().
    void discard();

    bool isRunning() const { return m_running; }
    bool wasCancelled() const { return m_cancelled; }
    // Days of the range passed so far (up to the last day merged), and all days of the range
    // (0 when S is after E).
    qint64 daysDone() const { return m_daysDone; }
    qint64 daysTotal() const { return m_daysTotal; }
    // The day archives of the last run that were skipped because they could not be read.
    const QStringList& skippedArchives() const { return m_skipped; }
    // The rows in "Temp" (0 without it).
    qint64 resultCount() const;
    Database& connection() const { return m_db; }

Q_SIGNALS:
    void progress(qint64 daysDone, qint64 daysTotal);
    // The run ended: over the whole range, or cancelled.
    void finished(bool cancelled);

private:
    // A day handed to the workers.
    struct Pending
    {
        quint64 number;
        QString file;
        // The days of the range passed once it is merged.
        qint64 daysThrough;
    };

    void timerTick();
    // A step without its commit and its progress signal (but both before finished()).
    bool advance();
    void commitBatch();
    void prepareConnection();
    void createResult();
    sqlite3_stmt* prepareInsert(int rows);
    void dropPending();
    // The next day from m_next on whose archive file exists, skipping years without a folder
    // (listed at the start) and missing month folders; counts the looks. Invalid when the
    // range is done or the looks are spent.
    QDate nextCandidate(int& looks);
    void listYears();
    // Hands days to the workers until kDaysInFlight are out, the range is scanned or the
    // looks are spent.
    void handOutDays(int& looks);
    // Puts the rows of the oldest day handed out into "Temp", or names it as skipped.
    void mergeDay(const Pending& day);
    void insertRows(const DayRows& rows);
    void skip(const QString& file, const QString& why);
    void finish(bool cancelled);

    Database& m_db;
    const ArchivePaths& m_paths;
    EventLog& m_events;
    const Clock& m_clock;
    QTimer m_timer;

    bool m_running = false;
    bool m_cancelled = false;
    QDate m_next;
    QDate m_end;
    qint64 m_daysDone = 0;
    qint64 m_daysTotal = 0;
    // Days of the range the scan for archives has passed.
    qint64 m_scanned = 0;
    std::deque<Pending> m_pending;
    quint64 m_handedOut = 0;
    std::unique_ptr<ArchiveDayPool> m_pool;
    // Open between the commits of the days merged.
    std::unique_ptr<Transaction> m_batch;
    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_insertMany = nullptr;
    int m_rowsPerInsert = 1;
    QStringList m_skipped;
    std::set<int> m_years;
};
