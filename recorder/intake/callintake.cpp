#include "recorder/intake/callintake.h"

#include "recorder/archive/archivepaths.h"
#include "recorder/archive/archiveschema.h"
#include "recorder/archive/callrecordrow.h"
#include "recorder/archive/callrecordwriter.h"
#include "recorder/archive/databaseconnections.h"
#include "recorder/archive/databaserepair.h"
#include "recorder/archive/recordids.h"
#include "recorder/base/eventlog.h"
#include "recorder/base/runningconfig.h"
#include "recorder/intake/calldetailline.h"
#include "recorder/intake/callmatching.h"
#include "shared/clock.h"
#include "shared/database.h"
#include "shared/guarded.h"
#include "shared/tablelayout.h"

namespace {

struct CallType
{
    QString kind;  // C10
    int textIndex; // C8 from TextMesaje
};

const QLatin1StringView C3("C3"), C4("C4"), C5("C5"), C6("C6"), C8("C8"), C10("C10");

std::optional<CallType> acceptedType(const QString& field11, const RunningConfig& config)
{
    if (field11 == u"1" && config.outgoing)
        return CallType{QStringLiteral("2"), 7};
    if (field11 == u"2" && config.incoming)
        return CallType{QStringLiteral("1"), 8};
    if (field11 == u"3" && config.intern)
        return CallType{QStringLiteral("3"), 9};
    return std::nullopt;
}

} // namespace

void CallIntake::beginBatch()
{
    m_writer.beginBatch();
}

std::vector<int> CallIntake::endBatch()
{
    return m_writer.endBatch();
}

std::optional<QDate> CallIntake::archiveDayOf(const QString& line) const
{
    const auto call = CallDetailLine::parse(line, m_context.clock.now());
    return call ? std::optional<QDate>(call->date) : std::nullopt;
}

bool CallIntake::storedBefore(const CallDetailLine::CallDetail& call, const QString& kind,
                              const QString& recordId)
{
    bool found = false;
    // A search that fails finds nothing: the call is stored (under its own record id, so a
    // retry of this line never adds a second row).
    guarded("looking for a call delivered before", [&] {
        m_writer.readDayArchive(
            call.date, m_context.connections.log1, [&](Database& db, const QString& table) {
                found = db.selectValue(
                              QStringLiteral("SELECT 1 FROM ") + quoteIdentifier(table) +
                                  QStringLiteral(" WHERE C1 = ? AND C2 = ? AND C3 = ? AND C4 = ? "
                                                 "AND C5 = ? AND C6 = ? AND C10 = ? AND CNP <> ? "
                                                 "LIMIT 1"),
                              {call.date, call.time, CallRecordWriter::bounded(C3, call.extension),
                               CallRecordWriter::bounded(C4, call.number),
                               CallRecordWriter::bounded(C5, call.trunk),
                               CallRecordWriter::bounded(C6, call.duration), kind, recordId})
                            .has_value();
            });
    });
    return found;
}

CallLineConsumer::Outcome CallIntake::adaugaapel(const QString& s, QString& recordId)
{
    // Every line is one item of the writer's batch, stored or not, so that the items are
    // numbered as the lines were handed over.
    m_writer.beginItem();
    const auto call = CallDetailLine::parse(s, m_context.clock.now());
    if (!call)
        return Outcome::Done;
    const RunningConfig& config = m_context.config;
    const auto type = acceptedType(call->callType, config);
    if (!type)
        return Outcome::Done;

    const QString kind = CallMatching::VerificaApel(config, call->extension, call->trunk);
    m_context.events.Evenimente(messageText(m_context.texts, kind.isEmpty() ? 19 : 18) +
                                QStringLiteral(" : ") + call->extension + QStringLiteral(" (") +
                                call->trunk + u')');
    if (kind.isEmpty())
        return Outcome::Done;

    const QString callText = messageText(m_context.texts, type->textIndex);
    const auto window =
        CallMatching::searchWindow(call->time, call->durationTime, config.searchM, config.searchP);
    // The search goes through the writer, on the connection it writes through: inside a batch
    // it sees what the lines before this one stored and have not committed yet, and the day
    // archive is opened once for the search and the writes.
    std::vector<CallMatching::FoundRecording> found;
    // A search that fails finds no recordings: the call becomes a new call record (and when its
    // day archive cannot be written either, the line is kept and tried again).
    guarded("searching the recordings of a call", [&] {
        found.clear();
        m_writer.readDayArchive(call->date, m_context.connections.log1,
                                [&](Database& db, const QString& table) {
                                    found = CallMatching::recordingsForCall(
                                        db, table, window, kind, call->extension, call->trunk);
                                });
    });
    bool stored = false;
    if (!found.empty()) {
        // The call data that a merge writes into a recording's row. Merging twice gives the
        // same rows, so a line tried again after a failure does no harm.
        const QString merge =
            QStringLiteral("SET C3 = CASE WHEN ? THEN ? ELSE C3 END, C4 = ?, C5 = ?, C6 = ?, "
                           "C8 = ?, C10 = ? WHERE C9 = ?");
        std::vector<QVariantList> params;
        for (const auto& recording : found) {
            // The values are cut to their columns' sizes before they are bound.
            params.push_back({kind == u"6", CallRecordWriter::bounded(C3, call->extension),
                              CallRecordWriter::bounded(C4, call->number),
                              CallRecordWriter::bounded(C5, call->trunk),
                              CallRecordWriter::bounded(C6, call->duration),
                              CallRecordWriter::bounded(C8, callText),
                              CallRecordWriter::bounded(C10, type->kind), recording.recordingId});
            m_writer.updateLive(merge, params.back());
        }
        stored = guarded("merging a call into its recordings",
                         [&] { m_writer.updateDayArchive(call->date, merge, params); });
    } else {
        // A new call record, in the day archive (created with its table when missing, so that
        // no call is lost) and, with the same key, in the live table. A retried line keeps its
        // record id and replaces its own rows.
        if (recordId.isEmpty())
            recordId = m_context.ids.CodRec();
        if (storedBefore(*call, type->kind, recordId)) {
            m_writer.finish(true);
            return Outcome::Done;
        }
        CallRecordRow row;
        row.c1 = call->date;
        row.c2 = call->time;
        row.c3 = call->extension;
        row.c4 = call->number;
        row.c5 = call->trunk;
        row.c6 = call->duration;
        row.c8 = callText;
        row.c10 = type->kind;
        row.c11 = true;
        row.cnp = recordId;
        // The day archive first: a row in "Records" that its archive does not hold would be
        // left behind if the line, tried again, then found its recordings.
        stored = guarded("storing a call in its day archive",
                         [&] { m_writer.putInDayArchive(call->date, row); });
        if (stored)
            m_writer.putLive(row);
    }
    // A line that is not stored leaves nothing behind: inside a batch its writes are undone.
    guarded("ending the writes of a call", [&] { m_writer.finish(stored); });
    return stored ? Outcome::Done : Outcome::TryAgain;
}
