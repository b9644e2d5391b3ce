#include "recorder/supervision/restartschedule.h"

namespace RestartSchedule {

QString hourText(int index)
{
    if (index < 1 || index >= RestartScheduleValues::kHourEntries)
        return {};
    return QStringLiteral("%1:00:00").arg(index - 1, 2, 10, QLatin1Char('0'));
}

QString hourTextOf(const QString& formattedTime)
{
    return formattedTime.left(2) + QStringLiteral(":00:00");
}

QString dayKey(int day)
{
    return QStringLiteral("Restart Day%1").arg(day);
}

QString slotKey(int day, int slot)
{
    return QStringLiteral("Restart Time%1Day%2").arg(slot).arg(day);
}

} // namespace RestartSchedule
