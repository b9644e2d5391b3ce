#pragma once

#include "recorder/archive/archivecontext.h"
#include "recorder/archive/calllineconsumer.h"

#include <QString>

class CallRecordWriter;
namespace CallDetailLine {
struct CallDetail;
}

// Turns one call-detail line into a call record: calls of an accepted type on an active line
// are merged into the recordings made on that line during the call, or stored as a new call
// record in "Records" and in the day call archive. A line is stored in its day archive or not
// at all, so that the queue pump can keep it and try it again: a line that fails leaves
// nothing behind in either table.
class CallIntake : public CallLineConsumer
{
public:
    CallIntake(const ArchiveContext& context, CallRecordWriter& writer)
        : m_context(context), m_writer(writer)
    {}

    // Done for a line stored in its day archive and for one that is not to be stored; TryAgain
    // when the day archive could not be searched or written.
    Outcome adaugaapel(const QString& s, QString& recordId) override;
    // The date of the line (its first field; today when it does not read).
    std::optional<QDate> archiveDayOf(const QString& line) const override;

    // The lines of a batch share one transaction on each connection they write; each line's
    // writes are undone alone when it fails.
    void beginBatch() override;
    std::vector<int> endBatch() override;

private:
    // Whether the day archive holds the call of `call` as a call record under another record
    // id already: the same line delivered again (a server resends its lines to a new
    // connection, also after the recorder was killed while it received them). Two calls with
    // the same date, time to the second, parties, trunk, duration and type are one call.
    bool storedBefore(const CallDetailLine::CallDetail& call, const QString& kind,
                      const QString& recordId);

    ArchiveContext m_context;
    CallRecordWriter& m_writer;
};
