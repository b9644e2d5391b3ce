#include "recorder/archive/queuepump.h"

#include "recorder/archive/recordingingestion.h"
#include "recorder/core/recordercore.h"
#include "shared/clock.h"

#include <QDir>
#include <QFile>
#include <QSet>

QueuePump::QueuePump(RecorderCore& core, RecordingIngestion& ingestion, QObject* parent)
    : QObject(parent), m_core(core), m_ingestion(ingestion)
{
    m_TMVerifica.setInterval(kFirstPeriodMs);
    connect(&m_TMVerifica, &QTimer::timeout, this, &QueuePump::TMVerificaTimer);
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
    return it != m_retryAt.end() && m_core.clock().monotonicMs() < it->second;
}

bool QueuePump::ingest(const QString& name)
{
    switch (m_ingestion.Adaugamesaj(name)) {
    case RecordingIngestion::Outcome::Stored:
        // Only now, with the rows and the audio committed, does the message file go.
        QFile::remove(m_core.folders().MessagesFolder + name);
        m_retryAt.erase(name);
        return true;
    case RecordingIngestion::Outcome::Unreadable:
        m_retryAt.erase(name);
        return true;
    case RecordingIngestion::Outcome::Failed:
        break;
    }
    m_retryAt[name] = m_core.clock().monotonicMs() + kRetryAfterMs;
    return false;
}

void QueuePump::TMVerificaTimer()
{
    try {
        setPeriod(kStalePeriodMs);
        if (!m_core.SmdrLineQueue.isEmpty()) {
            const QString line = m_core.SmdrLineQueue.takeFirst().trimmed();
            if (adaugaapel)
                adaugaapel(line);
            setPeriod(kBusyPeriodMs);
            return;
        }
        if (!m_core.RecordingFileQueue.isEmpty()) {
            const QString name = m_core.RecordingFileQueue.takeFirst();
            if (QFile::exists(m_core.folders().MessagesFolder + name) && !waitingForRetry(name)) {
                ingest(name);
                setPeriod(kBusyPeriodMs);
            }
            return;
        }
        const QDir folder(m_core.folders().MessagesFolder);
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
    } catch (const std::exception&) {
        // The tick ends; the period is whatever was set last.
    }
}
