#pragma once

#include "recorder/supervision/restartschedule.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

class Clock;
class EventLog;
class SettingsStore;
class TranslationStore;
struct RecorderFolders;

// The restart scheduler without its window (`TRestartApp`): the schedule as the window's
// controls hold it, loading and storing it, and the minute tick `TMRestart` that restarts the
// recorder at a chosen hour, at most once per clock hour. The tick runs whether the window is
// shown or not; until StartApp has loaded the schedule, restarts are off.
class RestartScheduler : public QObject
{
    Q_OBJECT

public:
    static constexpr int kTickMs = 60000;

    // Its events are in the language of `translations`.
    RestartScheduler(const Clock& clock, SettingsStore& settings, EventLog& events,
                     const TranslationStore& translations, const RecorderFolders& folders,
                     QObject* parent = nullptr);

    // Loads the schedule: "Last restart" (now when missing), the days, the 28 slots, the
    // workstation lock, "Restart active" and "Restart delay" (30 when missing, kept in 10 ...
    // 90). A failing read ends the loading; what was loaded so far stays.
    void StartApp();

    // The schedule as the window's controls hold it; the tick goes by it.
    const RestartScheduleValues& values() const { return m_values; }
    // The enabling rule: the delay, the day boxes and the hour lists can be edited exactly
    // when scheduled restarts are on; the workstation lock always.
    static bool scheduleControlsEnabled(const RestartScheduleValues& values)
    {
        return values.active;
    }

    // The window was shown: closing it in any way other than "Setează" discards the edits.
    void FormShow() { m_reloadOnClose = true; }
    // "Setează": the edits become the schedule and are stored in order (days, slots, lock,
    // active, delay). False when a write failed: the storing stopped there, the window stays
    // open, and closing it without a "Setează" that stores reads the stored schedule again.
    bool AdvSmoothButton1Click(const RestartScheduleValues& edited);
    // "Renunţă".
    void AdvSmoothButton2Click() { m_reloadOnClose = true; }
    // The window closed: the stored schedule again unless "Setează" closed it.
    void FormClose();
    bool reloadOnClose() const { return m_reloadOnClose; }

    // Whether day `ix` (1 Monday ... 7 Sunday) is ticked and one of its four slots shows the
    // hour text `x1`. False for a day outside 1 ... 7 and for an empty `x1`.
    bool VerificaRestart(int ix, const QString& x1) const;
    // The minute tick.
    void TMRestartTimer();
    QTimer& TMRestart() { return m_TMRestart; }
    const QDateTime& lastRestart() const { return m_lastRestart; }

Q_SIGNALS:
    // A scheduled hour has come and "Last restart" is stored: the recorder is to restart with
    // the launcher's countdown `delaySeconds`.
    void restartDue(int delaySeconds);

private:
    bool storeValues();

    const Clock& m_clock;
    SettingsStore& m_settings;
    EventLog& m_events;
    const TranslationStore& m_translations;
    const RecorderFolders& m_folders;
    RestartScheduleValues m_values;
    QDateTime m_lastRestart;
    bool m_reloadOnClose = false;
    QTimer m_TMRestart;
};
