#pragma once

#include "recorder/instance/tappdubluclient.h"

#include <QObject>
#include <QTimer>

class Clock;

// The wait of the wait window TAsteptati without its window: it owns the client and the timer
// Timer1, and decides when the wait ends. Timer1 first ticks 6000 ms after the window is shown,
// then every 2000 ms; each tick counts, and the wait ends at the tick where the probe exchange
// has been answered or at the fourth tick (12 s); before that, each tick probes again. The
// progress shown after a tick is the count times 34, at most 100.
class InstanceWait : public QObject
{
    Q_OBJECT

public:
    static constexpr int kFirstIntervalMs = 6000;
    static constexpr int kIntervalMs = 2000;
    static constexpr int kLastTick = 4;

    InstanceWait(const Clock& clock, const InstancePlace& place, QObject* parent = nullptr);

    TAppDubluClient& client() { return m_client; }
    const TAppDubluClient& client() const { return m_client; }

    // The window is shown: Timer1 runs.
    void FormShow();
    void Timer1Timer();

    bool isTimer1Active() const { return m_Timer1.isActive(); }
    int Timer1IntervalMs() const { return m_Timer1.interval(); }
    int ticks() const { return m_ticks; }
    int progress() const { return m_progress; }
    bool isFinished() const { return m_finished; }
    // From FormShow to the end of the wait, by the clock.
    qint64 waitedMs() const { return m_endedAtMs - m_shownAtMs; }

Q_SIGNALS:
    // The splash is to hide and the wait window to close.
    void finished();
    void progressChanged(int percent);

private:
    const Clock& m_clock;
    TAppDubluClient m_client;
    QTimer m_Timer1;
    int m_ticks = 0;
    int m_progress = 0;
    bool m_finished = false;
    qint64 m_shownAtMs = 0;
    qint64 m_endedAtMs = 0;
};
