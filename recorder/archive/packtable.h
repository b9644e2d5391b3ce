#pragma once

#include <QtGlobal>

class Database;

// The trim of the live call table "Records" to a rolling window of its newest rows. The
// deleted rows stay in the day call archives; only the live table shrinks.
namespace LiveTableTrim {

// At most this many rows go in one trim; a larger surplus is worked off by the next trims.
inline constexpr int kMaxDeletionsPerTrim = 1001;

// 1.5 × monitorRows rounded to a whole number, halves to the even neighbour (1 → 2, 3 → 4,
// 200 → 300, 201 → 302). A monitorRows below 1 counts as 1, so a damaged setting never empties
// the live table.
qint64 trimThreshold(int monitorRows);
// "Records" must be trimmed once it holds more rows than the threshold.
bool trimNeeded(qint64 rowCount, int monitorRows);

} // namespace LiveTableTrim

// Trims "Records" on the main connection when it holds more than the threshold: the oldest rows
// by CNP go first, until monitorRows remain or LiveTableTrim::kMaxDeletionsPerTrim rows are gone.
// The deletions are one transaction: a failure rolls them all back and "Records" is as it was.
// Errors are swallowed. Returns how many rows were deleted; more than 0 means the call list must be
// refreshed and moved to its last row.
int PackTable(Database& main, int monitorRows);
