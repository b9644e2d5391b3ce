#include "recorder/central/centralreplication.h"

#include "recorder/archive/centraloutbox.h"
#include "recorder/central/centralreplicator.h"
#include "recorder/central/pgconnection.h"

#include <QTimer>

ReplicationWorker::ReplicationWorker(CentralConfig config, QString password, QString outboxPath,
                                     const QString& recordsFolder, const QString& mainDatabase,
                                     DatabaseKey key, qint64 outboxLimit)
    : m_config(std::move(config)), m_password(std::move(password)), m_paths(recordsFolder),
      m_outbox(std::make_unique<CentralOutbox>(outboxPath, key, outboxLimit)),
      m_replicator(std::make_unique<CentralReplicator>(*m_outbox, m_paths, key,
                                                       m_config.workstation, mainDatabase))
{}

ReplicationWorker::~ReplicationWorker() = default;

void ReplicationWorker::start()
{
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, [this] { runRound(); });
    }
    m_timer->start(0);
}

void ReplicationWorker::stop()
{
    if (m_timer)
        m_timer->stop();
    m_conn.reset();
}

void ReplicationWorker::scheduleNext(bool failed)
{
    m_retryMs = failed ? std::min(m_retryMs * 2, kMaxRetryMs) : kRoundIntervalMs;
    if (m_timer)
        m_timer->start(m_retryMs);
}

CentralBacklog ReplicationWorker::runRound()
{
    CentralBacklog backlog;
    backlog.limit = m_outbox->limit();
    bool failed = false;
    try {
        if (!m_conn)
            m_conn = std::make_unique<PgConnection>(m_config.keywords(m_config.user, m_password));
        for (int i = 0; i < kRoundBatches; ++i) {
            if (m_replicator->sendBatch(*m_conn).entries == 0)
                break;
        }
        for (int i = 0; i < kRoundBatches; ++i) {
            if (m_replicator->sendAuditRows(*m_conn) == 0)
                break;
        }
        backlog.connected = m_conn != nullptr;
    } catch (const std::exception& e) {
        // The connection is dropped, so that the next round connects again (a server that was
        // restarted, or a network that came back).
        m_conn.reset();
        backlog.problem = QString::fromUtf8(e.what()).trimmed();
        qWarning("central replication: %s", e.what());
        failed = true;
    }
    try {
        backlog.entries = m_outbox->size();
    } catch (const std::exception& e) {
        qWarning("central replication: reading the outbox: %s", e.what());
        failed = true;
    }
    scheduleNext(failed);
    Q_EMIT backlogChanged(backlog);
    return backlog;
}

CentralReplication::CentralReplication(const CentralConfig& config, const QString& password,
                                       const QString& outboxPath, const QString& recordsFolder,
                                       const QString& mainDatabase, const DatabaseKey& key,
                                       qint64 outboxLimit, QObject* parent)
    : QObject(parent), m_worker(new ReplicationWorker(config, password, outboxPath, recordsFolder,
                                                      mainDatabase, key, outboxLimit))
{
    qRegisterMetaType<CentralBacklog>();
    m_thread.setObjectName(QStringLiteral("CentralReplication"));
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &ReplicationWorker::backlogChanged, this, &CentralReplication::takeBacklog,
            Qt::QueuedConnection);
    m_backlog.limit = outboxLimit;
}

CentralReplication::~CentralReplication()
{
    stop();
    if (!m_thread.isRunning())
        delete m_worker;
}

void CentralReplication::start()
{
    if (m_thread.isRunning() || !m_worker)
        return;
    m_thread.start();
    QMetaObject::invokeMethod(m_worker, &ReplicationWorker::start, Qt::QueuedConnection);
}

void CentralReplication::stop()
{
    if (!m_thread.isRunning())
        return;
    // The worker stops in its own thread (a batch under way ends first), then the thread ends.
    QMetaObject::invokeMethod(m_worker, &ReplicationWorker::stop, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    m_worker = nullptr;
}

void CentralReplication::takeBacklog(const CentralBacklog& backlog)
{
    m_backlog = backlog;
    if (!m_nearLimitReported && backlog.entries >= backlog.limit / 2) {
        m_nearLimitReported = true;
        Q_EMIT outboxNearLimit(backlog.entries, backlog.limit);
    } else if (m_nearLimitReported && backlog.entries < backlog.limit / 4) {
        m_nearLimitReported = false;
    }
    Q_EMIT backlogChanged(backlog);
}
