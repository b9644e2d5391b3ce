#include "recorder/central/centralreplicator.h"

#include "recorder/archive/attachmenthash.h"
#include "recorder/archive/attachmentstore.h"
#include "recorder/archive/dayarchive.h"
#include "recorder/base/audittrail.h"
#include "recorder/central/centralschema.h"
#include "recorder/central/pgconnection.h"
#include "shared/clock.h"
#include "shared/database.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <map>
#include <optional>
#include <set>

namespace {

// "HH:MM:SS" (hours may take more digits) as seconds; NULL for any other text.
PgParam seconds(const QString& duration)
{
    static const QRegularExpression kDuration(QStringLiteral("^(\\d+):([0-5]\\d):([0-5]\\d)$"));
    const QRegularExpressionMatch m = kDuration.match(duration.trimmed());
    if (!m.hasMatch() || m.captured(1).size() > 6)
        return PgParam::null();
    return qint64(m.captured(1).toLongLong() * 3600 + m.captured(2).toInt() * 60 +
                  m.captured(3).toInt());
}

} // namespace

CentralReplicator::CentralReplicator(CentralOutbox& outbox, const ArchivePaths& paths,
                                     const DatabaseKey& key, QString workstation,
                                     QString mainDatabase)
    : m_outbox(outbox), m_paths(paths), m_key(key), m_workstation(std::move(workstation)),
      m_mainDatabase(std::move(mainDatabase))
{}

std::vector<CallRecordRow> CentralReplicator::rowsOf(const QDate& day,
                                                     const std::vector<CentralOutbox::Ref>& refs)
{
    std::vector<CallRecordRow> rows;
    const ArchivePaths::ArchiveFile archive = m_paths.callArchive(day);
    // A day archive that is gone (or was never written: its write failed) has nothing to send.
    if (!QFileInfo::exists(archive.file))
        return rows;
    Database db(QStringLiteral("CalvetraReplicator"), m_key);
    db.open(archive.file, Database::OpenMode::ExistingOnly);
    if (!db.tableExists(archive.table))
        return rows;
    const QString select =
        QStringLiteral("SELECT %1 FROM \"%2\"")
            .arg(CallRecordRow::columns().join(QStringLiteral(", ")), archive.table);
    // An entry of the whole day stands for every other entry of it.
    const bool wholeDay = std::any_of(refs.begin(), refs.end(), [](const CentralOutbox::Ref& r) {
        return r.column != u"CNP" && r.column != u"C9";
    });
    if (wholeDay) {
        for (const QVariantList& values : db.select(select))
            rows.push_back(CallRecordRow::fromValues(values));
        return rows;
    }
    Statement byCnp(db, select + QStringLiteral(" WHERE CNP = ?"));
    Statement byRecording(db, select + QStringLiteral(" WHERE C9 = ?"));
    for (const CentralOutbox::Ref& ref : refs) {
        Statement& statement = ref.column == u"CNP" ? byCnp : byRecording;
        statement.reset();
        statement.bind(1, ref.value);
        while (statement.step())
            rows.push_back(CallRecordRow::fromValues(statement.row()));
    }
    return rows;
}

namespace {

// A PostgreSQL array literal of text elements ({"a","b\"c",NULL}), for unnest().
QByteArray textArray(const std::vector<std::optional<QString>>& values)
{
    QByteArray text = "{";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            text += ',';
        if (!values[i]) {
            text += "NULL";
            continue;
        }
        text += '"';
        for (const char c : values[i]->toUtf8()) {
            if (c == '"' || c == '\\')
                text += '\\';
            text += c;
        }
        text += '"';
    }
    return text + '}';
}

std::optional<QString> secondsText(const QString& duration)
{
    const PgParam p = seconds(duration);
    return p.isNull ? std::nullopt : std::optional<QString>(QString::fromLatin1(p.value));
}

// Every row of a batch in one statement: the columns as arrays, unnested on the server.
const QString kUpsertBatch = QStringLiteral(
    "INSERT INTO calvetra.call_records (workstation, record_id, start_time, extension, number, "
    "trunk, call_seconds, recording_seconds, call_type, recording_id, kind, voice, line_id) "
    "SELECT $1, r.* FROM unnest($2::text[], $3::timestamp[], $4::text[], $5::text[], "
    "$6::text[], $7::integer[], $8::integer[], $9::text[], $10::text[], $11::text[], "
    "$12::boolean[], $13::text[]) AS r "
    "ON CONFLICT (workstation, record_id, start_time) DO UPDATE SET "
    "extension = excluded.extension, number = excluded.number, trunk = excluded.trunk, "
    "call_seconds = excluded.call_seconds, recording_seconds = excluded.recording_seconds, "
    "call_type = excluded.call_type, recording_id = excluded.recording_id, "
    "kind = excluded.kind, voice = excluded.voice, line_id = excluded.line_id, "
    "replicated = now()");

QString startText(const CallRecordRow& row)
{
    const QTime time = row.c2.isValid() ? row.c2 : QTime(0, 0);
    return row.c1.toString(Qt::ISODate) + u' ' + time.toString(Qt::ISODate);
}

} // namespace

CentralReplicator::Sent CentralReplicator::sendBatch(PgConnection& conn, int maxEntries)
{
    Sent sent;
    const std::vector<CentralOutbox::Entry> entries = m_outbox.oldest(maxEntries);
    if (entries.empty())
        return sent;
    // The entries by day, each day archive opened once.
    std::map<QDate, std::vector<CentralOutbox::Ref>> byDay;
    for (const CentralOutbox::Entry& entry : entries)
        byDay[entry.ref.day].push_back(entry.ref);
    // A row named by several entries is sent once (a statement may change a row only once).
    std::map<std::pair<QString, QString>, CallRecordRow> rows;
    std::set<std::pair<int, int>> months;
    for (const auto& [day, refs] : byDay) {
        for (CallRecordRow& row : rowsOf(day, refs)) {
            if (!row.c1.isValid() || row.cnp.isEmpty()) {
                qWarning("central replicator: a row of %s without a date or record id is not "
                         "sent",
                         qPrintable(day.toString(Qt::ISODate)));
                continue;
            }
            months.insert({row.c1.year(), row.c1.month()});
            rows[{row.cnp, startText(row)}] = std::move(row);
        }
    }
    PgTransaction t(conn);
    for (const auto& [year, month] : months)
        CentralSchema::ensureMonth(conn, year, month);
    if (!rows.empty()) {
        std::vector<std::vector<std::optional<QString>>> columns(12);
        for (const auto& [key, row] : rows) {
            const std::optional<QString> values[12] = {
                row.cnp,
                key.second,
                row.c3,
                row.c4,
                row.c5,
                secondsText(row.c6),
                secondsText(row.c7),
                row.c8,
                row.c9,
                row.c10,
                QString::fromLatin1(row.c11 ? "true" : "false"),
                row.c12};
            for (int c = 0; c < 12; ++c)
                columns[size_t(c)].push_back(values[c]);
        }
        std::vector<PgParam> params{m_workstation};
        for (const auto& column : columns)
            params.push_back(PgParam::text(textArray(column)));
        conn.exec(kUpsertBatch, params);
        for (const auto& [key, row] : rows) {
            if (!row.c9.isEmpty())
                sendRecording(conn, row);
        }
    }
    t.commit();
    // Only now: a kill before this line sends the same entries again, to the same rows.
    std::vector<qint64> ids;
    for (const CentralOutbox::Entry& entry : entries)
        ids.push_back(entry.id);
    m_outbox.remove(ids);
    sent.entries = int(ids.size());
    sent.rows = int(rows.size());
    return sent;
}

void CentralReplicator::sendRecording(PgConnection& conn, const CallRecordRow& row)
{
    const PgResult present =
        conn.exec(QStringLiteral("SELECT 1 FROM calvetra.recordings WHERE workstation = $1 AND "
                                 "recording_id = $2"),
                  {m_workstation, row.c9});
    if (present.rows() > 0)
        return;
    const auto archive = AttachmentStore::locate(m_paths, row.c9, row.c12);
    if (!archive || !QFileInfo::exists(archive->file))
        return;
    Database box(QStringLiteral("CalvetraReplicatorAudio"), m_key);
    if (!DayArchive::openForReading(box, archive->file, archive->table, Database::kLargePages))
        return;
    const bool hashed = AttachmentHash::hasColumn(box, archive->table);
    const auto rows =
        box.select(QStringLiteral("SELECT C1%1 FROM \"%2\" WHERE C0 = ? ORDER BY rowid LIMIT 1")
                       .arg(hashed ? QStringLiteral(", ") + AttachmentHash::kColumn : QString(),
                            archive->table),
                   {row.c9});
    if (rows.empty())
        return;
    const QByteArray audio = rows.front().value(0).toByteArray();
    const QString hash = AttachmentHash::of(audio);
    const auto stored = hashed ? AttachmentHash::stored(rows.front().value(1)) : std::nullopt;
    if (stored && *stored != hash) {
        qWarning("central replicator: the audio of recording %s no longer matches its SHA-256 "
                 "and is not sent",
                 qPrintable(row.c9));
        return;
    }
    const PgParam length = seconds(row.c7);
    conn.exec(QStringLiteral("INSERT INTO calvetra.recordings (workstation, recording_id, "
                             "line_id, start_time, length_ms, sha256, audio) VALUES ($1, $2, $3, "
                             "$4::timestamp, $5::bigint * 1000, $6, $7) ON CONFLICT "
                             "(workstation, recording_id) DO NOTHING"),
              {m_workstation, row.c9, row.c12, startText(row), length.isNull ? PgParam(0) : length,
               hash, PgParam::binary(audio)});
}

int CentralReplicator::sendAuditRows(PgConnection& conn, int limit)
{
    if (m_mainDatabase.isEmpty() || !QFileInfo::exists(m_mainDatabase))
        return 0;
    const PgResult last =
        conn.exec(QStringLiteral("SELECT coalesce(max(seq), 0) FROM calvetra.audit_rows WHERE "
                                 "workstation = $1"),
                  {m_workstation});
    const qint64 held = last.integer(0, 0);
    Database main(QStringLiteral("CalvetraReplicatorAudit"), m_key);
    main.open(m_mainDatabase, Database::OpenMode::ExistingOnly);
    const SystemClock clock;
    const AuditTrail trail(main, clock);
    // From the row the server holds last, for the hash that the next row follows.
    const std::vector<AuditRow> rows =
        trail.rows(QDate(), QDate(), std::max<qint64>(held - 1, 0), limit + 1);
    QString previous;
    std::vector<const AuditRow*> toSend;
    for (const AuditRow& row : rows) {
        if (row.seq <= held)
            previous = row.hash;
        else if (int(toSend.size()) < limit)
            toSend.push_back(&row);
    }
    if (toSend.empty())
        return 0;
    PgTransaction t(conn);
    for (const AuditRow* row : toSend) {
        conn.exec(QStringLiteral("INSERT INTO calvetra.audit_rows (workstation, seq, at, "
                                 "user_name, action, object, previous_hash, hash) VALUES ($1, "
                                 "$2, $3::timestamp, $4, $5, $6, $7, $8) ON CONFLICT "
                                 "(workstation, seq) DO NOTHING"),
                  {m_workstation, row->seq, row->time, row->user, row->action, row->object,
                   previous, row->hash});
        previous = row->hash;
    }
    t.commit();
    return int(toSend.size());
}
