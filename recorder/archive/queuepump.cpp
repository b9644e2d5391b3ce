#include "recorder/archive/queuepump.h"

#include "recorder/archive/calllineconsumer.h"
#include "recorder/archive/handoffqueues.h"
#include "recorder/archive/recordids.h"
#include "recorder/archive/recordingingestion.h"
#include "shared/clock.h"
#include "shared/guarded.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <vector>

qint64 QueuePump::retryDelayMs(int failures)
{
    qint64 delay = kRetryAfterMs;
    for (int i = 1; i < failures && delay < kMaxRetryAfterMs; ++i)
        delay *= 2;
    return std::min(delay, kMaxRetryAfterMs);
}

QueuePump::QueuePump(const Clock& clock, RecordIdGenerator& ids, const QString& messagesFolder,
                     HandOffQueues& queues, CallLineConsumer& callLines,
                     RecordingIngestion& ingestion, QObject* parent)
    : QObject(parent), m_clock(clock), m_ids(ids), m_messagesFolder(messagesFolder),
      m_queues(queues), m_callLines(callLines), m_ingestion(ingestion),
      m_pending(messagesFolder + kPendingLinesFile)
{
    m_TMVerifica.setInterval(kFirstPeriodMs);
    connect(&m_TMVerifica, &QTimer::timeout, this, &QueuePump::TMVerificaTimer);
    // A line handed off a recording: take it up within about 100 ms.
    connect(&queues, &HandOffQueues::recordingQueued, this, [this] { setPeriod(kBusyPeriodMs); });
    // Call-detail lines are journaled before anything else happens to them, and wake an idle
    // pump within a second.
    connect(&queues, &HandOffQueues::callLinesQueued, this, [this] {
        guarded("journaling received call-detail lines", [this] { journalQueuedCallLines(); });
        if (period() == kIdlePeriodMs)
            setPeriod(kCallLinePeriodMs);
    });
}

void QueuePump::journalQueuedCallLines()
{
    loadPendingCallLines();
    bool added = false;
    while (m_queues.hasCallLines()) {
        if (!m_pending.add(m_queues.callLines().first().trimmed(), m_ids.CodRec(), 0, 0))
            break;
        m_queues.takeCallLine();
        added = true;
    }
    if (added)
        m_pending.sync();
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

bool QueuePump::recordingsWait() const
{
    if (m_queues.hasRecordings())
        return true;
    const QDir folder(m_messagesFolder);
    return folder.exists() &&
           !folder.entryList({QStringLiteral("*.msg")}, QDir::Files, QDir::Name).isEmpty();
}

void QueuePump::enable()
{
    loadPendingCallLines();
    // Work left by an earlier run is taken up at once, not a first period later.
    bool workWaits = true;
    guarded("looking for waiting work", [this, &workWaits] {
        workWaits = !m_pending.isEmpty() || m_queues.hasCallLines() || recordingsWait();
    });
    m_TMVerifica.start(workWaits ? 0 : kFirstPeriodMs);
}

QueuePump::SavedCallLines QueuePump::saveWaitingCallLines()
{
    // Stopped first: a tick run by the event loop after the connections closed would store a
    // recording in its day archive while the live table can no longer be written.
    m_TMVerifica.stop();
    // Closing before the pump ran: what the file holds stays and the lines join it.
    guarded("journaling the call-detail lines waiting at close", [this] {
        journalQueuedCallLines();
        m_pending.sync();
    });
    SavedCallLines saved;
    const qsizetype refused = m_queues.callLineCount();
    saved.waiting = m_pending.size() + refused;
    // A journal that could not be written holds an unknown part of its lines: all count.
    saved.notWritten = m_pending.isWritten() ? refused : saved.waiting;
    if (saved.notWritten > 0)
        qWarning("queue pump: %lld of the %lld call-detail lines waiting at close could not be "
                 "written to %s",
                 static_cast<long long>(saved.notWritten), static_cast<long long>(saved.waiting),
                 qPrintable(m_pending.path()));
    return saved;
}

void QueuePump::retryWaitingNow()
{
    // The failures stay counted, so a store that fails again for another reason keeps its
    // growing delay.
    for (auto& [name, retry] : m_retry)
        retry.atMs = 0;
    m_pending.makeAllDue();
    if (m_TMVerifica.isActive())
        setPeriod(kBusyPeriodMs);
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
        if (QFile::remove(m_messagesFolder + name) || !QFile::exists(m_messagesFolder + name)) {
            m_retry.erase(name);
            return true;
        }
        // A message file that stays is taken up again, but not at every tick: its next try
        // finds its rows stored and only deletes it.
        qWarning("queue pump: cannot delete the stored recording's message file %s",
                 qPrintable(name));
        break;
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
    // One line handed over in this tick's batch.
    struct Taken
    {
        PendingCallLines::Key key = 0;
        QString line;
        QString recordId;
        int failures = 0;
        bool stored = false;
    };
    // Lines the journal had no room for when they arrived go in now, behind the others.
    journalQueuedCallLines();
    std::vector<Taken> batch;
    const qint64 startMs = m_clock.monotonicMs();
    const auto inBudget = [&] {
        return static_cast<int>(batch.size()) < kMaxCallLinesPerTick &&
               m_clock.monotonicMs() - startMs < kCallLineBudgetMs;
    };
    const auto store = [&](Taken taken) {
        taken.stored = storeCallLine(taken.line, taken.recordId);
        batch.push_back(std::move(taken));
    };

    // The lines of the tick are one batch: their stores are committed together, so none of
    // them counts as stored before the batch has ended.
    m_callLines.beginBatch();
    for (const PendingCallLines::Key key : m_pending.due(startMs, kMaxCallLinesPerTick)) {
        if (!inBudget())
            break;
        const PendingCallLines::Entry& kept = m_pending.entry(key);
        store({key, kept.line, kept.recordId, kept.failures});
    }
    std::vector<int> undone;
    if (!guarded("ending a batch of call-detail lines", [&] { undone = m_callLines.endBatch(); })) {
        // What was committed is not known: every line is kept, and a retried line replaces
        // its own rows.
        for (int i = 0; i < static_cast<int>(batch.size()); ++i)
            undone.push_back(i);
    }
    for (const int i : undone) {
        if (i >= 0 && i < static_cast<int>(batch.size()))
            batch[static_cast<size_t>(i)].stored = false;
    }

    const qint64 nowMs = m_clock.monotonicMs();
    for (const Taken& taken : batch) {
        if (taken.stored)
            m_pending.done(taken.key);
        else
            m_pending.failed(taken.key, taken.recordId, nowMs + retryDelayMs(taken.failures + 1));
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
    // FIFOs, sockets and links that lead nowhere too (QDir::System): the ingestion sets them
    // aside rather than leaving them in the drop folder for good.
    const QStringList found =
        folder.entryList({QStringLiteral("*.msg")}, QDir::Files | QDir::System, QDir::Name);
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
