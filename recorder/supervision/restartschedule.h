#pragma once

#include <QString>
#include <array>

// What the restart window edits: whether scheduled restarts are on, for each weekday (index 0
// Monday ... 6 Sunday) whether it takes part and the hour chosen in each of its four slots,
// the launcher's countdown and the workstation lock (stored and shown only).
struct RestartScheduleValues
{
    static constexpr int kDays = 7;
    static constexpr int kSlots = 4;
    // A slot holds an index into the hour list: 0 = no hour, 1 ... 24 = "00:00:00" ...
    // "23:00:00".
    static constexpr int kHourEntries = 25;
    static constexpr int kMinDelay = 10;
    static constexpr int kMaxDelay = 90;
    static constexpr int kDelayStep = 5;

    bool active = false;
    std::array<bool, kDays> days{};
    std::array<std::array<int, kSlots>, kDays> slots{};
    int delay = 30;
    bool workstationLock = false;

    friend bool operator==(const RestartScheduleValues&, const RestartScheduleValues&) = default;
};

namespace RestartSchedule {

// The shown text of hour list entry `index`: empty for 0 and for an index of no entry,
// otherwise the whole hour, "00:00:00" for 1 ... "23:00:00" for 24.
QString hourText(int index);
// The hour text of a moment's time: its first two digits followed by ":00:00".
QString hourTextOf(const QString& formattedTime);

// The setting keys: "Restart Day" + d and "Restart Time" + k + "Day" + d, d and k from 1.
QString dayKey(int day);
QString slotKey(int day, int slot);
inline const QString kActiveKey = QStringLiteral("Restart active");
inline const QString kDelayKey = QStringLiteral("Restart delay");
inline const QString kLockKey = QStringLiteral("Workstation lock");
inline const QString kLastRestartKey = QStringLiteral("Last restart");

} // namespace RestartSchedule
