#pragma once

#include "recorder/archive/archivepaths.h"
#include "recorder/browser/calllistorder.h"
#include "recorder/browser/filtercriteria.h"

#include <QDate>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <set>

class Clock;
class Database;
class EventLog;

// The conditions of the day query for `criteria`, as a WHERE clause over the call-record
// columns with every value bound: the date and time range (on the first and the last day only
// from T1 and up to T2, unless T1 is 00:00:00 and T2 23:59:59), the extension (C3 equal), the
// number (C4 like "%" + text + "%"), the trunk (C5 equal) and the kinds (C10 among the chosen
// kinds, C11 among the chosen voice flags). Texts are bound exactly as typed. `sql` is
// " WHERE ..." (never empty: the date is always a condition).
ListQuery filterCondition(const FilterCriteria& criteria);

// Collects the call records of every day archive from day S to day E that meet the criteria
// into the in-memory table MEMORY."Temp" of `connection` (the filter's connection, opened in
// memory when it is not open). Each day archive is attached to that connection with the key
// and its rows are copied by one INSERT ... SELECT, so rows never pass through this code.
//
// The work is done in steps so that the window keeps drawing: start() prepares an empty
// "Temp", each step() queries at most one day archive, and a timer runs steps for about
// kStepBudgetMs per turn of the event loop until the range is done or cancel() is called;
// then finished() is emitted. Days without an archive cost only a look at the folders: a
// missing year or month folder skips the whole year or month, so that a range of any length
// costs only the days that have archives.
//
// A day archive that cannot be read (damaged, another key, its query fails) is skipped: an
// event in the event log names it, a warning says why, and the filter goes on. A day archive
// is read with exclusive locking while it is attached (a few milliseconds, between which the
// event loop runs), or with normal locking when another connection has it open. "Temp" exists
// after every start(), with the rows collected so far when the run was cancelled.
class ArchiveFilter : public QObject
{
    Q_OBJECT

public:
    static constexpr int kStepBudgetMs = 40;
    // The folders and files a step looks at before it gives the event loop back.
    static constexpr int kLooksPerStep = 400;
    // How long a day archive that another connection writes is waited for.
    static constexpr int kBusyTimeoutMs = 10000;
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
    // Works on the range until one day archive was queried or kLooksPerStep folders and files
    // were looked at. True while days are left; a step after the end does nothing.
    bool step();
    // Runs steps until the range is done (tools and benchmarks).
    void runToEnd();
    // Stops the run after the day being worked on; "Temp" keeps the rows collected so far.
    // finished(true) follows at once. Nothing when no run is going.
    void cancel();
    // Drops "Temp" (the monitor view discards the result); a running filter stops without
    // finished().
    void discard();

    bool isRunning() const { return m_running; }
    bool wasCancelled() const { return m_cancelled; }
    // Days of the range passed so far, and all days of the range (0 when S is after E).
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
    void timerTick();
    void prepareConnection();
    void createResult();
    // The next day from m_next on whose archive file exists, skipping years without a folder
    // (listed at the start) and missing month folders; counts the looks. Invalid when the
    // range is done or the looks are spent.
    QDate nextCandidate(int& looks);
    void listYears();
    // Attaches the day archive, copies its matching rows and detaches it; throws when the
    // archive cannot be read.
    void copyDay(const ArchivePaths::ArchiveFile& archive);
    void setLocking(bool exclusive);
    void queryDay(const ArchivePaths::ArchiveFile& archive);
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
    QString m_insertSql; // with %1 for the day table
    QVariantList m_params;
    QStringList m_skipped;
    std::set<int> m_years;
};
