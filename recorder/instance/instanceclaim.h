#pragma once

#include "recorder/instance/instancelock.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

class Clock;
class TAppDubluClient;

// A start's claim on its program folder. The lock decides: taken, this start is the recorder
// of the folder. While another process holds it, that process is probed through the guard's
// handshake (in the private folder the lock file names, at the endpoint its entry names); a
// holder that completes it is asked to come to the front, and this start is the duplicate. The
// lock is tried again at every tick meanwhile, so that a recorder still ending (a restart, a
// stop) gives way to this one, and a holder whose endpoint refuses (not listening yet, or
// already closed) is probed again at once. A holder that neither answers nor lets go within
// kPatienceMs (stopped, hanging, or of another user) leaves this start a duplicate all the same:
// never two recorders on one folder.
class InstanceClaim : public QObject
{
    Q_OBJECT

public:
    static constexpr int kTickMs = 100;
    static constexpr int kProbeIntervalMs = 1000;
    static constexpr int kPatienceMs = 10000;

    enum class Result
    {
        Undecided,
        Owner,     // the lock is held: this start runs
        Duplicate, // another process holds the folder: this start ends
        Failed,    // the lock cannot be taken at all (failure() says why): this start ends
    };

    InstanceClaim(const Clock& clock, InstanceLock& lock, const QString& programFolder,
                  QObject* parent = nullptr);
    ~InstanceClaim() override;

    // Tries at once; while undecided, the timer runs tick() every kTickMs.
    void start();
    // The timer's work: the lock tried again, the holder probed when due.
    void tick();

    Result result() const { return m_result; }
    // The holder completed the handshake and was asked to come to the front.
    bool broughtToFront() const { return m_broughtToFront; }
    // The process id the holder wrote into the lock file (0 when unknown).
    qint64 holderPid() const { return m_holderPid; }
    QString failure() const { return m_failure; }

Q_SIGNALS:
    void decided();

private:
    void decide(Result result);
    void probeHolder();

    const Clock& m_clock;
    InstanceLock& m_lock;
    QString m_programFolder;
    QTimer m_timer;
    Result m_result = Result::Undecided;
    bool m_broughtToFront = false;
    qint64 m_holderPid = 0;
    QString m_failure;
    qint64 m_startedAtMs = 0;
    qint64 m_probedAtMs = 0;
    std::unique_ptr<TAppDubluClient> m_client;
    QString m_probedFolder;
};
