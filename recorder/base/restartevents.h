#pragma once

#include <QString>
#include <QStringList>

class EventLog;

// The events of the recorder's own restarts. The event log lives in memory only, and a restart
// ends the process right after its event: so the event is also kept in a small file of the
// work folder, and the next recorder takes it from there into its own event log. That is how
// the cause of a restart (a device fault, the schedule) can still be seen after it.
namespace RestartEvents {

inline const QString kFileName = QStringLiteral("Restart events.txt");
// At most this many kept events (the newest), each cut to kMaxLineLength characters.
inline constexpr int kMaxLines = 50;
inline constexpr int kMaxLineLength = 1024;

// Appends the event `s` to `events` and keeps its line in `workFolder` (ending with "/") for
// the next start. A file that cannot be written costs only the kept copy, with a warning.
void Evenimente(EventLog& events, const QString& workFolder, const QString& s);

// The events kept by the previous recorder, oldest first, appended to `events` as they were
// written; the file is removed. A damaged or oversized file gives what can be read of it.
void takeUp(EventLog& events, const QString& workFolder);

} // namespace RestartEvents
