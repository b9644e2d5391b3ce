#include "launcher/launchercountdown.h"

#include "launcher/launchplan.h"
#include "shared/clock.h"

#include <algorithm>

LauncherCountdown::LauncherCountdown(const Clock& clock, QObject* parent)
    : QObject(parent), m_clock(clock)
{
    m_timers[index(Timer::Timer1)].periodMs = kTimer1Ms;
    m_timers[index(Timer::Timer2)].periodMs = kTimer2Ms;
    m_timers[index(Timer::Timer3)].periodMs = kTimer3Ms;
    m_heartbeat.setInterval(kHeartbeatMs);
    connect(&m_heartbeat, &QTimer::timeout, this, &LauncherCountdown::runDueTimers);
}

int LauncherCountdown::secondsLeft() const
{
    return std::max(m_maximum - m_position, 0);
}

int LauncherCountdown::percent() const
{
    return countdownPercent(m_position, m_maximum);
}

void LauncherCountdown::setOn(Timer timer, bool on)
{
    SoftTimer& t = m_timers[index(timer)];
    // Switching on a timer that is already on keeps its period running, as a window timer does.
    if (on && !t.on)
        t.dueMs = m_clock.monotonicMs() + t.periodMs;
    t.on = on;
}

void LauncherCountdown::FormShow()
{
    if (m_closed)
        return;
    setOn(Timer::Timer1, true);
    m_heartbeat.start();
}

void LauncherCountdown::runDueTimers()
{
    const std::array<void (LauncherCountdown::*)(), 3> handlers{&LauncherCountdown::Timer1Timer,
                                                                &LauncherCountdown::Timer2Timer,
                                                                &LauncherCountdown::Timer3Timer};
    for (std::size_t i = 0; i < m_timers.size(); ++i) {
        SoftTimer& t = m_timers[i];
        const qint64 nowMs = m_clock.monotonicMs();
        if (!t.on || nowMs < t.dueMs)
            continue;
        // The next period follows this one without drift; after a stall (a suspended machine)
        // it starts again from now instead of firing once for every period missed.
        t.dueMs += t.periodMs;
        if (t.dueMs <= nowMs)
            t.dueMs = nowMs + t.periodMs;
        (this->*handlers[i])();
    }
}

void LauncherCountdown::Timer1Timer()
{
    // The bar's position never passes its maximum (nor goes below 0 for a negative one).
    m_position = std::min(m_position + 1, std::max(m_maximum, 0));
    Q_EMIT positionChanged(m_position);
    if (m_position >= m_maximum) {
        setOn(Timer::Timer1, false);
        setOn(Timer::Timer2, true);
        requestRecorder();
    }
}

void LauncherCountdown::Timer2Timer()
{
    setOn(Timer::Timer2, false);
    closeClick();
}

void LauncherCountdown::Timer3Timer()
{
    setOn(Timer::Timer1, true);
    setOn(Timer::Timer3, false);
    Q_EMIT pausedChanged(false);
}

void LauncherCountdown::startClick()
{
    setOn(Timer::Timer2, true);
    // The count and a pause end here, so that the end of the count does not ask again.
    const bool wasPaused = isPaused();
    setOn(Timer::Timer1, false);
    setOn(Timer::Timer3, false);
    if (wasPaused)
        Q_EMIT pausedChanged(false);
    requestRecorder();
}

void LauncherCountdown::pauseClick()
{
    // Once the recorder was requested there is no count left to pause.
    if (m_recorderRequested)
        return;
    const bool counting = !isOn(Timer::Timer1);
    setOn(Timer::Timer1, counting);
    setOn(Timer::Timer3, !counting);
    Q_EMIT pausedChanged(!counting);
}

void LauncherCountdown::closeClick()
{
    if (m_closed)
        return;
    m_closed = true;
    for (Timer t : {Timer::Timer1, Timer::Timer2, Timer::Timer3})
        setOn(t, false);
    m_heartbeat.stop();
    Q_EMIT closeRequested();
}

void LauncherCountdown::requestRecorder()
{
    if (m_recorderRequested)
        return;
    m_recorderRequested = true;
    Q_EMIT recorderStartRequested();
}
