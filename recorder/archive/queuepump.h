#pragma once

#include "recorder/archive/pendingcalllines.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <map>

class CallLineConsumer;
class Clock;
class HandOffQueues;
class RecordIdGenerator;
class RecordingIngestion;

// The queue pump: call-detail lines first, then queued recordings, then message files found
// in the drop folder. Its period follows the work: 100 ms while items wait, 60 s when the
// folder is empty, 120 s after a stale queue entry; producers shorten it.
//
// Call-detail lines are taken in batches, as many as fit into a time budget per tick, so that
// a burst resent by the call-accounting server is worked off in minutes; every fifth tick of
// a burst stores a waiting recording first, so that recordings are not held back by it.
//
// The lines of one tick are one batch for the call intake: their stores share one commit per
// connection (CallLineConsumer::beginBatch, endBatch), and a line counts as stored only once
// that commit is done; a line whose store the commit lost is kept like one that failed.
//
// Every call-detail line is journaled before it is worked on: the lines the connection queues
// go at once, in the same call, into the drop folder's pending-lines file (PendingCallLines),
// with the record id a new call will be stored under, and are flushed to disk together; the
// ticks take their lines from there, and a line leaves the file only after its batch is
// committed. A kill at any moment therefore loses no delivered line, and a line replayed after
// a kill that came between its commit and its removal replaces its own rows.
//
// Nothing is lost to a failing archive either: a recording that could not be stored keeps its
// files, a call-detail line that could not be stored stays in the journal; both are tried
// again after a delay that doubles with every failure, up to an hour.
class QueuePump : public QObject
{
    Q_OBJECT

public:
    static constexpr int kFirstPeriodMs = 10000;
    static constexpr int kBusyPeriodMs = 100;
    // The period a queued call-detail line brings an idle pump to.
    static constexpr int kCallLinePeriodMs = 1000;
    static constexpr int kIdlePeriodMs = 60000;
    static constexpr int kStalePeriodMs = 120000;
    // The delay before the first retry of a failed item; it doubles up to kMaxRetryAfterMs.
    static constexpr qint64 kRetryAfterMs = 60000;
    static constexpr qint64 kMaxRetryAfterMs = 3600000;
    // Call-detail lines are taken while the tick has run for less than this.
    static constexpr qint64 kCallLineBudgetMs = 50;
    static constexpr int kMaxCallLinesPerTick = 1000;
    // Ticks in a row that may go to call-detail lines while a recording waits.
    static constexpr int kLineTicksPerRecording = 4;
    static inline const QString kPendingLinesFile = QStringLiteral("CallLines.pending");

    // The delay before the next try of an item that failed `failures` times in a row.
    static qint64 retryDelayMs(int failures);

    // The pump drains `queues`: call-detail lines into `callLines`, recordings (queued or found
    // in `messagesFolder`) into `ingestion`.
    // A line kept on disk gets its record id from `ids` before it is kept, so that a restart
    // in the middle of storing it never stores it under a second id.
    QueuePump(const Clock& clock, RecordIdGenerator& ids, const QString& messagesFolder,
              HandOffQueues& queues, CallLineConsumer& callLines, RecordingIngestion& ingestion,
              QObject* parent = nullptr);

    // What the close left waiting.
    struct SavedCallLines
    {
        // Lines that wait for their archive.
        qsizetype waiting = 0;
        // Of them, lines that could not be written to the journal (a full disk, a full
        // journal): they end with this process.
        qsizetype notWritten = 0;
    };

    // The start-up sequence starts the pump: at once when call-detail lines kept by an earlier
    // run or recordings wait, otherwise with its first period.
    void enable();
    // The recorder closes: the pump stops for good (nothing is stored once the databases
    // close; a recording handed off by the close waits in the drop folder for the next start)
    // and the call-detail lines still queued join the journal, which is flushed once more.
    SavedCallLines saveWaitingCallLines();
    // What failed waits no longer: every kept recording and call-detail line is tried at the
    // next ticks (the disk guard saw the space come back).
    void retryWaitingNow();
    // Sets the period and restarts the wait.
    void setPeriod(int ms);
    int period() const { return m_TMVerifica.interval(); }
    bool isActive() const { return m_TMVerifica.isActive(); }
    const PendingCallLines& pendingCallLines() const { return m_pending; }

    void TMVerificaTimer();

private:
    struct Retry
    {
        qint64 atMs = 0;
        int failures = 0;
    };

    void loadPendingCallLines();
    // Moves the queued call-detail lines into the journal and flushes it. Lines the journal
    // has no room for stay queued, in order, until stored lines make room.
    void journalQueuedCallLines();
    bool recordingsWait() const;
    bool callLinesWaiting() const;
    // Takes the due call-detail lines of the journal, oldest first, within the tick's budget,
    // as one batch.
    void takeCallLines();
    // Hands one line to the call intake; false when it is to be kept and tried again.
    bool storeCallLine(const QString& line, QString& recordId);
    // The recording step of a tick: a queued name, or else a file of the drop folder.
    void takeRecording();
    // Ingests one message file; false when it stays for a later try.
    bool ingest(const QString& name);
    bool waitingForRetry(const QString& name) const;

    const Clock& m_clock;
    RecordIdGenerator& m_ids;
    const QString m_messagesFolder;
    HandOffQueues& m_queues;
    CallLineConsumer& m_callLines;
    RecordingIngestion& m_ingestion;
    PendingCallLines m_pending;
    bool m_pendingLoaded = false;
    QTimer m_TMVerifica;
    // Message files that failed, and when they may be tried again (monotonic ms).
    std::map<QString, Retry> m_retry;
    // Ticks in a row that went to call-detail lines.
    int m_lineTicks = 0;
};
