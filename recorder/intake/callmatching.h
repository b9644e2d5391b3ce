#pragma once

#include "recorder/archive/archivecontext.h"
#include "recorder/archive/callmatcher.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <QVariantList>
#include <vector>

class ArchivePaths;
class Clock;
class Database;
class DatabaseRepair;
class EventLog;
struct RunningConfig;

// Linking calls and recordings made on the same line: a call-detail line finds the recordings
// stored for its line around the time of the call; a recording of an audio channel, extension
// or trunk line finds the call it belongs to.
namespace CallMatching {

// The kind of active line a call is on: "8" an active trunk line with the call's trunk, else
// "7" an active extension line with the call's extension, else "6" any active audio channel
// line; empty when none.
QString VerificaApel(const RunningConfig& config, const QString& p1, const QString& p2);

// The times of a day within which recordings are linked with a call: from the call's start
// minus "Search M" to its start plus its duration plus "Search P", kept inside the call's day.
struct Window
{
    QTime start;
    QTime end;
};
Window searchWindow(const QTime& callStart, const QTime& duration, const QTime& searchM,
                    const QTime& searchP);

// A recording found for a call: its recording id (C9), the key of its row.
struct FoundRecording
{
    QString recordingId;
};

// The recordings of the call's line in the day table `table` of the open `archive`, in the
// table's order.
std::vector<FoundRecording> recordingsForCall(Database& archive, const QString& table,
                                              const Window& window, const QString& kind,
                                              const QString& extension, const QString& trunk);

// The call a recording belongs to (see CallMatch), looked for in the recording's day archive
// through `log3`, which is closed afterwards. p1 date, p2 start, p3 line identifier, p4
// duration, p5 line type ("6", "7" or "8").
CallMatch cautaapel(Database& log3, DatabaseRepair& repair, const ArchivePaths& paths,
                    const RunningConfig& config, const Clock& clock, const QString& p1,
                    const QString& p2, const QString& p3, const QString& p4, const QString& p5);

} // namespace CallMatching

// The call matching of the running recorder, as the ingestion asks it for a recording's call.
class RecordingCallMatcher : public CallMatcher
{
public:
    explicit RecordingCallMatcher(const ArchiveContext& context) : m_context(context) {}

    CallMatch cautaapel(const QString& p1, const QString& p2, const QString& p3, const QString& p4,
                        const QString& p5) override;

private:
    ArchiveContext m_context;
};
