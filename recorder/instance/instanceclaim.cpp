#include "recorder/instance/instanceclaim.h"

#include "recorder/instance/endpointentry.h"
#include "recorder/instance/instancecheck.h"
#include "recorder/instance/tappdubluclient.h"
#include "shared/clock.h"

#include <stdexcept>

InstanceClaim::InstanceClaim(const Clock& clock, InstanceLock& lock, const QString& programFolder,
                             QObject* parent)
    : QObject(parent), m_clock(clock), m_lock(lock), m_programFolder(programFolder)
{
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &InstanceClaim::tick);
}

InstanceClaim::~InstanceClaim() = default;

void InstanceClaim::start()
{
    m_startedAtMs = m_clock.monotonicMs();
    tick();
    if (m_result == Result::Undecided)
        m_timer.start();
}

void InstanceClaim::tick()
{
    if (m_result != Result::Undecided)
        return;
    QString error;
    switch (m_lock.tryAcquire(&error)) {
    case InstanceLock::Outcome::Held:
        decide(Result::Owner);
        return;
    case InstanceLock::Outcome::Failed:
        m_failure = error;
        decide(Result::Failed);
        return;
    case InstanceLock::Outcome::HeldByAnother:
        break;
    }
    if (m_client && m_client->dublat) {
        m_broughtToFront = true;
        decide(Result::Duplicate);
        return;
    }
    const qint64 now = m_clock.monotonicMs();
    if (now - m_startedAtMs >= kPatienceMs) {
        decide(Result::Duplicate);
        return;
    }
    const bool due = !m_client || m_client->RemoteGone || m_client->RemAppHandle.isEmpty() ||
                     now - m_probedAtMs >= kProbeIntervalMs;
    if (due)
        probeHolder();
}

void InstanceClaim::probeHolder()
{
    m_probedAtMs = m_clock.monotonicMs();
    const std::optional<InstanceLock::Holder> holder =
        InstanceLock::readHolder(m_lock.dataFolder());
    if (!holder || !holder->privateFolder)
        return; // the holder has not said where it is yet
    m_holderPid = holder->pid;
    if (holder->privateFolder->isEmpty()) {
        // The holder has no endpoint: nobody to ask, and nothing to wait for.
        decide(Result::Duplicate);
        return;
    }
    if (!m_client || m_probedFolder != *holder->privateFolder) {
        QString error;
        // The holder's folder is used only when it is this user's own private folder.
        const InstancePlace place =
            InstancePlace::inDirectory(*holder->privateFolder, m_programFolder, &error);
        if (!place.isValid())
            return;
        m_client = std::make_unique<TAppDubluClient>(place);
        m_client->IDApp = InstanceCheck::kIDApp;
        m_client->NumeApp = InstanceCheck::kNumeApp;
        m_probedFolder = *holder->privateFolder;
    }
    std::optional<QString> endpoint;
    try {
        const InstancePlace place{m_probedFolder, InstancePlace::keyOf(m_programFolder)};
        endpoint = EndpointEntry(place, InstanceCheck::kIDApp).read(InstanceCheck::kNumeApp);
    } catch (const std::runtime_error& e) {
        qWarning("single-instance claim: reading the holder's entry: %s", e.what());
    }
    if (!endpoint)
        return;
    // Without an own server the client's endpoint never equals the probed one: a completed
    // exchange asks the holder to come to the front.
    if (*endpoint != m_client->RemAppHandle || !m_client->FPornit)
        m_client->Start(*endpoint, QString());
    else
        m_client->Restart();
}

void InstanceClaim::decide(Result result)
{
    m_result = result;
    m_timer.stop();
    Q_EMIT decided();
}
