#pragma once

#include <QObject>
#include <QTimer>
#include <array>

class Clock;

// The launcher's countdown and its three timers: `Timer1` counts one step a second, `Timer2`
// closes the launcher a second after the recorder was started, `Timer3` ends a pause after
// 10 s. A timer is a switch with a period on the clock: switching it on starts its period,
// and `runDueTimers` (driven by a short heartbeat in the program, called directly by tests
// with a manual clock) runs the handler of every switched-on timer whose period has passed.
//
// Created → counting (`Timer1` on) ⇄ paused (`Timer1` off, `Timer3` on, at most 10 s) →
// starting (recorder requested, `Timer2` on) → closed a second later. The recorder is
// requested once: a second start request while the first one's close is pending, or the end
// of the count after the start button, asks for nothing more, because every request is one
// more recorder process.
class LauncherCountdown : public QObject
{
    Q_OBJECT

public:
    enum class Timer
    {
        Timer1, // countdown step
        Timer2, // close delay
        Timer3, // pause limit
    };
    static constexpr qint64 kTimer1Ms = 1000;
    static constexpr qint64 kTimer2Ms = 1000;
    static constexpr qint64 kTimer3Ms = 10000;
    static constexpr int kHeartbeatMs = 50;

    explicit LauncherCountdown(const Clock& clock, QObject* parent = nullptr);

    // The countdown length in seconds, set while the window is created.
    void setMaximum(int seconds) { m_maximum = seconds; }
    int maximum() const { return m_maximum; }
    int position() const { return m_position; }
    int percent() const;
    // The whole seconds the count still runs before the recorder is started (0 at its end).
    int secondsLeft() const;

    bool isOn(Timer timer) const { return m_timers[index(timer)].on; }
    bool isPaused() const { return isOn(Timer::Timer3); }
    bool recorderRequested() const { return m_recorderRequested; }

    // The window was shown: the count begins, and the heartbeat that drives the timers.
    void FormShow();
    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();
    // The four buttons: start now, pause or resume, close without starting; hiding the window
    // changes nothing here, so a hidden launcher still starts the recorder and ends.
    void startClick();
    void pauseClick();
    void closeClick();

    void runDueTimers();

Q_SIGNALS:
    void positionChanged(int position);
    // The pause began (true) or ended (false); the pause button's hint follows it.
    void pausedChanged(bool paused);
    void recorderStartRequested();
    void closeRequested();

private:
    struct SoftTimer
    {
        bool on = false;
        qint64 periodMs = 0;
        qint64 dueMs = 0;
    };
    static constexpr std::size_t index(Timer timer) { return static_cast<std::size_t>(timer); }
    void setOn(Timer timer, bool on);
    void requestRecorder();

    const Clock& m_clock;
    std::array<SoftTimer, 3> m_timers;
    QTimer m_heartbeat;
    int m_maximum = 120;
    int m_position = 0;
    bool m_recorderRequested = false;
    bool m_closed = false;
};
