#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <map>

class CallLineConsumer;
class Clock;
class HandOffQueues;
class RecordingIngestion;

// The queue pump: one item per tick, call-detail lines first, then queued recordings, then
// message files found in the drop folder. Its period follows the work: 100 ms while items
// wait, 60 s when the folder is empty, 120 s after a stale queue entry; producers shorten it.
//
// A recording that could not be stored keeps its files and is tried again once its retry time
// has come, so that one failing file neither blocks the others nor is lost.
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
    static constexpr qint64 kRetryAfterMs = 60000;

    // The pump drains `queues`: call-detail lines into `callLines`, recordings (queued or found
    // in `messagesFolder`) into `ingestion`.
    QueuePump(const Clock& clock, const QString& messagesFolder, HandOffQueues& queues,
              CallLineConsumer& callLines, RecordingIngestion& ingestion,
              QObject* parent = nullptr);

    // The start-up sequence starts the pump with its first period.
    void enable();
    // Sets the period and restarts the wait.
    void setPeriod(int ms);
    int period() const { return m_TMVerifica.interval(); }
    bool isActive() const { return m_TMVerifica.isActive(); }

    void TMVerificaTimer();

private:
    // Ingests one message file; false when it stays for a later try.
    bool ingest(const QString& name);
    bool waitingForRetry(const QString& name) const;

    const Clock& m_clock;
    const QString m_messagesFolder;
    HandOffQueues& m_queues;
    CallLineConsumer& m_callLines;
    RecordingIngestion& m_ingestion;
    QTimer m_TMVerifica;
    // Message files that failed, and when they may be tried again (monotonic ms).
    std::map<QString, qint64> m_retryAt;
};
