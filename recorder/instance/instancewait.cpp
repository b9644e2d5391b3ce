#include "recorder/instance/instancewait.h"

#include "shared/clock.h"

#include <algorithm>

InstanceWait::InstanceWait(const Clock& clock, const InstancePlace& place, QObject* parent)
    : QObject(parent), m_clock(clock), m_client(place)
{
    m_Timer1.setInterval(kFirstIntervalMs);
    connect(&m_Timer1, &QTimer::timeout, this, &InstanceWait::Timer1Timer);
}

void InstanceWait::FormShow()
{
    if (m_finished || m_Timer1.isActive())
        return;
    m_shownAtMs = m_clock.monotonicMs();
    m_Timer1.start();
}

void InstanceWait::Timer1Timer()
{
    if (m_finished)
        return;
    m_Timer1.setInterval(kIntervalMs);
    ++m_ticks;
    if (m_ticks >= kLastTick || m_client.AppRaspuns) {
        m_Timer1.stop();
        m_finished = true;
        m_endedAtMs = m_clock.monotonicMs();
        Q_EMIT finished();
    } else {
        m_client.Restart();
    }
    m_progress = std::min(m_ticks * 34, 100);
    Q_EMIT progressChanged(m_progress);
}
