#include "recorder/archive/queuepump.h"

#include "recorder/archive/calllineconsumer.h"
#include "recorder/archive/handoffqueues.h"
#include "recorder/archive/recordingingestion.h"
#include "shared/clock.h"
#include "shared/guarded.h"

#include <QDir>
#include <QFile>
#include <QSet>

QueuePump::QueuePump(const Clock& clock, const QString& messagesFolder, HandOffQueues& queues,
                     CallLineConsumer& callLines, RecordingIngestion& ingestion, QObject* parent)
    : QObject(parent), m_clock(clock), m_messagesFolder(messagesFolder), m_queues(queues),
      m_callLines(callLines), m_ingestion(ingestion)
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

void QueuePump::enable()
{
    m_TMVerifica.start(kFirstPeriodMs);
}

void QueuePump::setPeriod(int ms)
{
    m_TMVerifica.setInterval(ms);
    if (m_TMVerifica.isActive())
        m_TMVerifica.start();
}

bool QueuePump::waitingForRetry(const QString& name) const
{
    const auto it = m_retryAt.find(name);
    return it != m_retryAt.end() && m_clock.monotonicMs() < it->second;
}

bool QueuePump::ingest(const QString& name)
{
    switch (m_ingestion.Adaugamesaj(name)) {
    case RecordingIngestion::Outcome::Stored:
        // Only now, with the rows and the audio committed, does the message file go.
        QFile::remove(m_messagesFolder + name);
        m_retryAt.erase(name);
        return true;
    case RecordingIngestion::Outcome::Unreadable:
        m_retryAt.erase(name);
        return true;
    case RecordingIngestion::Outcome::Failed:
        break;
    }
    m_retryAt[name] = m_clock.monotonicMs() + kRetryAfterMs;
    return false;
}

void QueuePump::TMVerificaTimer()
{
    // Any failure ends the tick; the period is whatever was set last.
    guarded("queue pump tick", [this] {
        setPeriod(kStalePeriodMs);
        if (m_queues.hasCallLines()) {
            const QString line = m_queues.takeCallLine().trimmed();
            m_callLines.adaugaapel(line);
            setPeriod(kBusyPeriodMs);
            return;
        }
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
        const QStringList found =
            folder.entryList({QStringLiteral("*.msg")}, QDir::Files, QDir::Name);
        // Forget retry times of files that are gone.
        const QSet<QString> present(found.begin(), found.end());
        for (auto it = m_retryAt.begin(); it != m_retryAt.end();)
            it = present.contains(it->first) ? std::next(it) : m_retryAt.erase(it);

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
    });
}
