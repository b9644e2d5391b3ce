#pragma once

#include "recorder/archive/archivepaths.h"
#include "recorder/central/centralconfig.h"
#include "shared/databasekey.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <memory>

class CentralOutbox;
class CentralReplicator;
class PgConnection;
class QTimer;

// What the status bar shows of the replication: the outbox's entries and whether the last round
// reached the server (and why not).
struct CentralBacklog
{
    qint64 entries = 0;
    qint64 limit = 0;
    bool connected = false;
    QString problem;
};
Q_DECLARE_METATYPE(CentralBacklog)

// The replication's work in its own thread: a round every `kRoundIntervalMs` connects when it
// has no connection, sends batches until the outbox is empty and the audit rows the server
// lacks (at most kRoundBatches of each, so that a long backlog lets the thread stop in between),
// and reports the backlog. After a failure the
// connection is dropped and the next rounds come after a delay that doubles up to 30 s.
// It has its own connection on the outbox file and on the day archives it reads.
class ReplicationWorker : public QObject
{
    Q_OBJECT

public:
    static constexpr int kRoundIntervalMs = 2000;
    static constexpr int kMaxRetryMs = 30000;
    static constexpr int kRoundBatches = 50;

    ReplicationWorker(CentralConfig config, QString password, QString outboxPath,
                      const QString& recordsFolder, const QString& mainDatabase, DatabaseKey key,
                      qint64 outboxLimit);
    ~ReplicationWorker() override;

    // One round, called by the timer (and directly by tests).
    CentralBacklog runRound();

public Q_SLOTS:
    void start();
    void stop();

Q_SIGNALS:
    void backlogChanged(const CentralBacklog& backlog);

private:
    void scheduleNext(bool failed);

    CentralConfig m_config;
    QString m_password;
    ArchivePaths m_paths;
    std::unique_ptr<CentralOutbox> m_outbox;
    std::unique_ptr<CentralReplicator> m_replicator;
    std::unique_ptr<PgConnection> m_conn;
    QTimer* m_timer = nullptr;
    int m_retryMs = kRoundIntervalMs;
};

// The replication as the recorder holds it: the worker in its thread, started once the start-up
// has run and stopped (the thread joined) at close. Nothing of it runs on the interface thread
// but the reports of the backlog; recording and the local archive never wait for it.
class CentralReplication : public QObject
{
    Q_OBJECT

public:
    CentralReplication(const CentralConfig& config, const QString& password,
                       const QString& outboxPath, const QString& recordsFolder,
                       const QString& mainDatabase, const DatabaseKey& key, qint64 outboxLimit,
                       QObject* parent = nullptr);
    ~CentralReplication() override;

    void start();
    void stop();
    const CentralBacklog& backlog() const { return m_backlog; }

Q_SIGNALS:
    void backlogChanged(const CentralBacklog& backlog);
    // The outbox reached half its bound (once, until it is below a quarter again).
    void outboxNearLimit(qint64 entries, qint64 limit);

private:
    void takeBacklog(const CentralBacklog& backlog);

    QThread m_thread;
    ReplicationWorker* m_worker;
    CentralBacklog m_backlog;
    bool m_nearLimitReported = false;
};
