#include "recorder/supervision/restartscheduler.h"

#include "recorder/base/eventlog.h"
#include "recorder/base/launcherstart.h"
#include "recorder/base/recorderfolders.h"
#include "recorder/base/restartevents.h"
#include "recorder/base/restarttexts.h"
#include "recorder/base/servicesupervision.h"
#include "shared/clock.h"
#include "shared/formatdt.h"
#include "shared/guarded.h"
#include "shared/settingsstore.h"

#include <algorithm>
#include <stdexcept>

namespace {

using namespace RestartSchedule;

// A read that met a database failure ends the loading, as a failing control assignment would.
void checkRead(SettingRead outcome, const QString& key)
{
    if (outcome == SettingRead::Failed)
        throw std::runtime_error("cannot read " + key.toStdString());
}

} // namespace

RestartScheduler::RestartScheduler(const Clock& clock, SettingsStore& settings, EventLog& events,
                                   const TranslationStore& translations,
                                   const RecorderFolders& folders, QObject* parent)
    : QObject(parent), m_clock(clock), m_settings(settings), m_events(events),
      m_translations(translations), m_folders(folders), m_lastRestart(clock.now())
{
    m_TMRestart.setInterval(kTickMs);
    connect(&m_TMRestart, &QTimer::timeout, this, &RestartScheduler::TMRestartTimer);
    m_TMRestart.start();
}

void RestartScheduler::StartApp()
{
    guarded("loading the restart schedule", [this] {
        SettingRead outcome = SettingRead::Found;
        const QDateTime now = m_clock.now();
        const QDateTime last = m_settings.GetParam_DateTime(kLastRestartKey, now, &outcome);
        checkRead(outcome, kLastRestartKey);
        m_lastRestart = last.isValid() ? last : now;
        for (int d = 1; d <= RestartScheduleValues::kDays; ++d) {
            const bool ticked = m_settings.GetParam_Boolean(dayKey(d), false, &outcome);
            checkRead(outcome, dayKey(d));
            m_values.days[size_t(d - 1)] = ticked;
        }
        for (int d = 1; d <= RestartScheduleValues::kDays; ++d) {
            for (int k = 1; k <= RestartScheduleValues::kSlots; ++k) {
                const int index = m_settings.GetParam_Integer(slotKey(d, k), 0, &outcome);
                checkRead(outcome, slotKey(d, k));
                // An index of no entry selects nothing, which shows no hour.
                m_values.slots[size_t(d - 1)][size_t(k - 1)] =
                    index >= 0 && index < RestartScheduleValues::kHourEntries ? index : 0;
            }
        }
        const bool lock = m_settings.GetParam_Boolean(kLockKey, false, &outcome);
        checkRead(outcome, kLockKey);
        m_values.workstationLock = lock;
        const bool active = m_settings.GetParam_Boolean(kActiveKey, false, &outcome);
        checkRead(outcome, kActiveKey);
        m_values.active = active;
        const int delay = m_settings.GetParam_Integer(kDelayKey, 30, &outcome);
        checkRead(outcome, kDelayKey);
        // The countdown spinner holds 10 ... 90.
        m_values.delay =
            std::clamp(delay, RestartScheduleValues::kMinDelay, RestartScheduleValues::kMaxDelay);
    });
}

bool RestartScheduler::AdvSmoothButton1Click(const RestartScheduleValues& edited)
{
    m_values = edited;
    m_values.delay = std::clamp(m_values.delay, RestartScheduleValues::kMinDelay,
                                RestartScheduleValues::kMaxDelay);
    for (auto& day : m_values.slots) {
        for (int& index : day) {
            if (index < 0 || index >= RestartScheduleValues::kHourEntries)
                index = 0;
        }
    }
    const bool stored = storeValues();
    // Only a schedule that is stored whole runs on after the close; after a refused write a
    // close reads the stored one again.
    if (stored)
        m_reloadOnClose = false;
    return stored;
}

bool RestartScheduler::storeValues()
{
    for (int d = 1; d <= RestartScheduleValues::kDays; ++d) {
        if (!m_settings.SetParam_Boolean(dayKey(d), m_values.days[size_t(d - 1)]))
            return false;
    }
    for (int d = 1; d <= RestartScheduleValues::kDays; ++d) {
        for (int k = 1; k <= RestartScheduleValues::kSlots; ++k) {
            if (!m_settings.SetParam_Integer(slotKey(d, k),
                                             m_values.slots[size_t(d - 1)][size_t(k - 1)]))
                return false;
        }
    }
    return m_settings.SetParam_Boolean(kLockKey, m_values.workstationLock) &&
           m_settings.SetParam_Boolean(kActiveKey, m_values.active) &&
           m_settings.SetParam_Integer(kDelayKey, m_values.delay);
}

void RestartScheduler::FormClose()
{
    if (m_reloadOnClose)
        StartApp();
}

bool RestartScheduler::VerificaRestart(int ix, const QString& x1) const
{
    if (ix < 1 || ix > RestartScheduleValues::kDays || x1.isEmpty())
        return false;
    if (!m_values.days[size_t(ix - 1)])
        return false;
    QStringList shown;
    for (int index : m_values.slots[size_t(ix - 1)])
        shown << hourText(index);
    return shown.join(u'#').contains(x1);
}

void RestartScheduler::TMRestartTimer()
{
    if (!m_values.active)
        return;
    guarded("restart tick", [this] {
        const QDateTime now = m_clock.now();
        const QString hour = hourTextOf(FormatDT::time(now.time()));
        // At most one scheduled restart per clock hour.
        if (FormatDT::date(now.date()) == FormatDT::date(m_lastRestart.date()) &&
            hour == hourTextOf(FormatDT::time(m_lastRestart.time())))
            return;
        // Qt counts Monday 1 ... Sunday 7, as the schedule does.
        if (!VerificaRestart(now.date().dayOfWeek(), hour))
            return;
        const QString launcher = ServiceSupervision::wayBack(m_folders.ProgramFolder);
        const QString reason = ServiceSupervision::whyNoWayBack(m_folders.ProgramFolder);
        if (!reason.isEmpty()) {
            // Ending now would leave nothing to start the recorder again. This hour's restart
            // is skipped, with one event.
            m_lastRestart = now;
            qWarning("Scheduled restart: %s; the recorder stays up", qUtf8Printable(reason));
            m_events.Evenimente(RestartTexts::text(
                m_translations, RestartTexts::kScheduledLauncherMissing, {launcher}));
            return;
        }
        // Without the stored moment the next recorder would restart again within this hour.
        if (!m_settings.SetParam_DateTime(kLastRestartKey, now)) {
            qWarning("Scheduled restart: \"Last restart\" was not stored; no restart");
            return;
        }
        m_lastRestart = now;
        RestartEvents::Evenimente(m_events, m_folders.TempFolder,
                                  RestartTexts::text(m_translations,
                                                     RestartTexts::kScheduledRestart,
                                                     {launcher, QString::number(m_values.delay)}));
        Q_EMIT restartDue(m_values.delay);
    });
}
