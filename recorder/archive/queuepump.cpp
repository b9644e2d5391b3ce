#include "recorder/archive/queuepump.h"

#include "recorder/archive/calllineconsumer.h"
#include "recorder/archive/handoffqueues.h"
#include "recorder/archive/recordingingestion.h"
#include "shared/clock.h"
#include "shared/guarded.h"

#include <QDir>
#include <QFile>
#include <QSet>

qint64 QueuePump::retryDelayMs(int failures)
{
    qint64 delay = kRetryAfterMs;
    for (int i = 1; i < failures && delay < kMaxRetryAfterMs; ++i)
        delay *= 2;
    return std::min(delay, kMaxRetryAfterMs);
}

QueuePump::QueuePump(const Clock& clock, const QString& messagesFolder, HandOffQueues& queues,
                     CallLineConsumer& callLines, RecordingIngestion& ingestion, QObject* parent)
    : QObject(parent), m_clock(clock), m_messagesFolder(messagesFolder), m_queues(queues),
      m_callLines(callLines), m_ingestion(ingestion), m_pending(messagesFolder + kPendingLinesFile)
{
    m_TMVerifica.setInterval(kFirstPeriodMs);
    connect(&m_TMVerifica, &QTimer::timeout, this, &QueuePump::TMVerificaTimer);
    // A line handed off a recording: take it up within about 100 ms.
    connect(&queues, &HandOffQueues::recordingQueued, this, [this] { setPeriod(kBusyPeriodMs); });
    // Call-detail lines wake an idle pump within a second.
    connect(&queues, &HandOffQueues::callLinesQueued, this, [this] {
        if (period() == kIdlePeriodMs)
            setPeriod(kCallLinePeriodMs);
    });
}

void QueuePump::loadPendingCallLines()
{
    if (m_pendingLoaded)
        return;
    m_pendingLoaded = true;
    guarded("taking up the kept call-detail lines", [this] {
        if (const qsizetype kept = m_pending.load(m_clock.now()))
            qInfo("queue pump: %lld call-detail lines kept by an earlier run wait",
                  static_cast<long long>(kept));
    });
}

void QueuePump::enable()
{
    loadPendingCallLines();
    m_TMVerifica.start(kFirstPeriodMs);
}

void QueuePump::saveWaitingCallLines()
{
    // Closing before the pump ran: what the file holds stays and the lines join it.
    loadPendingCallLines();
    qsizetype dropped = 0;
    for (const QString& line : m_queues.takeCallLines()) {
        if (!m_pending.add(line.trimmed(), QString(), 0, 0))
            ++dropped;
    }
    if (dropped > 0)
        qWarning("queue pump: %lld call-detail lines waiting at close could not be kept: %lld "
                 "are kept already",
                 static_cast<long long>(dropped), static_cast<long long>(m_pending.size()));
    m_pending.sync();
}

void QueuePump::setPeriod(int ms)
{
    m_TMVerifica.setInterval(ms);
    if (m_TMVerifica.isActive())
        m_TMVerifica.start();
}

bool QueuePump::waitingForRetry(const QString& name) const
{
    const auto it = m_retry.find(name);
    return it != m_retry.end() && m_clock.monotonicMs() < it->second.atMs;
}

bool QueuePump::ingest(const QString& name)
{
    switch (m_ingestion.Adaugamesaj(name)) {
    case RecordingIngestion::Outcome::Stored:
        // Only now, with the rows and the audio committed, does the message file go.
        QFile::remove(m_messagesFolder + name);
        m_retry.erase(name);
        return true;
    case RecordingIngestion::Outcome::Unreadable:
        m_retry.erase(name);
        return true;
    case RecordingIngestion::Outcome::Failed:
        break;
    }
    Retry& retry = m_retry[name];
    ++retry.failures;
    retry.atMs = m_clock.monotonicMs() + retryDelayMs(retry.failures);
    return false;
}

bool QueuePump::callLinesWaiting() const
{
    return m_queues.hasCallLines() || m_pending.hasDue(m_clock.monotonicMs());
}

bool QueuePump::storeCallLine(const QString& line, QString& recordId)
{
    auto outcome = CallLineConsumer::Outcome::TryAgain;
    guarded("storing a call-detail line",
            [&] { outcome = m_callLines.adaugaapel(line, recordId); });
    return outcome == CallLineConsumer::Outcome::Done;
}

void QueuePump::takeCallLines()
{
    const qint64 startMs = m_clock.monotonicMs();
    int taken = 0;
    const auto inBudget = [&] {
        return taken < kMaxCallLinesPerTick && m_clock.monotonicMs() - startMs < kCallLineBudgetMs;
    };
    // Kept lines go first: they arrived before the queued ones.
    for (const PendingCallLines::Key key : m_pending.due(startMs, kMaxCallLinesPerTick)) {
        if (!inBudget())
            break;
        ++taken;
        const PendingCallLines::Entry kept = m_pending.entry(key);
        QString recordId = kept.recordId;
        if (storeCallLine(kept.line, recordId))
            m_pending.done(key);
        else
            m_pending.failed(key, recordId,
                             m_clock.monotonicMs() + retryDelayMs(kept.failures + 1));
    }
    while (m_queues.hasCallLines() && inBudget()) {
        ++taken;
        const QString line = m_queues.takeCallLine().trimmed();
        QString recordId;
        if (storeCallLine(line, recordId))
            continue;
        if (!m_pending.add(line, recordId, m_clock.monotonicMs() + retryDelayMs(1), 1))
            qWarning("queue pump: a call-detail line that could not be stored is dropped: %lld "
                     "lines are kept already",
                     static_cast<long long>(m_pending.size()));
    }
    m_pending.sync();
}

void QueuePump::takeRecording()
{
    if (m_queues.hasRecordings()) {
        const QString name = m_queues.takeRecording();
        if (QFile::exists(m_messagesFolder + name) && !waitingForRetry(name)) {
            ingest(name);
            setPeriod(kBusyPeriodMs);
        }
        return;
    }
    const QDir folder(m_messagesFolder);
    if (!folder.exists())
        return;
    const QStringList found = folder.entryList({QStringLiteral("*.msg")}, QDir::Files, QDir::Name);
    // Forget retry times of files that are gone.
    const QSet<QString> present(found.begin(), found.end());
    for (auto it = m_retry.begin(); it != m_retry.end();)
        it = present.contains(it->first) ? std::next(it) : m_retry.erase(it);

    QStringList ready;
    for (const QString& name : found) {
        if (!waitingForRetry(name))
            ready << name;
    }
    if (ready.isEmpty()) {
        setPeriod(kIdlePeriodMs);
        return;
    }
    ingest(ready.first());
    setPeriod(ready.size() > 1 ? kBusyPeriodMs : kIdlePeriodMs);
}

void QueuePump::TMVerificaTimer()
{
    // Any failure ends the tick; the period is whatever was set last.
    guarded("queue pump tick", [this] {
        setPeriod(kStalePeriodMs);
        const bool linesWait = callLinesWaiting();
        if (linesWait && m_lineTicks < kLineTicksPerRecording) {
            ++m_lineTicks;
            takeCallLines();
            setPeriod(kBusyPeriodMs);
            return;
        }
        // Lines had their ticks: a waiting recording goes first now.
        m_lineTicks = 0;
        takeRecording();
        if (linesWait) {
            takeCallLines();
            setPeriod(kBusyPeriodMs);
        }
    });
}
