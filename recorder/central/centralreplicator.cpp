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

const QString kUpsert = QStringLiteral(
    "INSERT INTO calvetra.call_records (workstation, record_id, start_time, extension, number, "
    "trunk, call_seconds, recording_seconds, call_type, recording_id, kind, voice, line_id) "
    "VALUES ($1, $2, $3::timestamp, $4, $5, $6, $7::integer, $8::integer, $9, $10, $11, "
    "$12::boolean, $13) "
    "ON CONFLICT (workstation, record_id, start_time) DO UPDATE SET "
    "extension = excluded.extension, number = excluded.number, trunk = excluded.trunk, "
    "call_seconds = excluded.call_seconds, recording_seconds = excluded.recording_seconds, "
    "call_type = excluded.call_type, recording_id = excluded.recording_id, "
    "kind = excluded.kind, voice = excluded.voice, line_id = excluded.line_id, "
    "replicated = now()");

} // namespace

CentralReplicator::CentralReplicator(CentralOutbox& outbox, const ArchivePaths& paths,
                                     const DatabaseKey& key, QString workstation,
                                     QString mainDatabase)
    : m_outbox(outbox), m_paths(paths), m_key(key), m_workstation(std::move(workstation)),
      m_mainDatabase(std::move(mainDatabase))
{}

std::vector<CallRecordRow> CentralReplicator::rowsOf(const CentralOutbox::Ref& ref)
{
    std::vector<CallRecordRow> rows;
    const ArchivePaths::ArchiveFile archive = m_paths.callArchive(ref.day);
    // A day archive that is gone (or was never written: its write failed) has nothing to send.
    if (!QFileInfo::exists(archive.file))
        return rows;
    Database day(QStringLiteral("CalvetraReplicator"), m_key);
    day.open(archive.file, Database::OpenMode::ExistingOnly);
    if (!day.tableExists(archive.table))
        return rows;
    QString sql = QStringLiteral("SELECT %1 FROM \"%2\"")
                      .arg(CallRecordRow::columns().join(QStringLiteral(", ")), archive.table);
    QVariantList params;
    if (ref.column == u"CNP" || ref.column == u"C9") {
        sql += QStringLiteral(" WHERE %1 = ?").arg(ref.column);
        params << ref.value;
    }
    for (const QVariantList& values : day.select(sql, params))
        rows.push_back(CallRecordRow::fromValues(values));
    return rows;
}

CentralReplicator::Sent CentralReplicator::sendBatch(PgConnection& conn, int maxEntries)
{
    Sent sent;
    const std::vector<CentralOutbox::Entry> entries = m_outbox.oldest(maxEntries);
    if (entries.empty())
        return sent;
    std::vector<CallRecordRow> rows;
    std::set<std::pair<int, int>> months;
    for (const CentralOutbox::Entry& entry : entries) {
        for (CallRecordRow& row : rowsOf(entry.ref)) {
            if (!row.c1.isValid() || row.cnp.isEmpty()) {
                qWarning("central replicator: a row of %s without a date or record id is not "
                         "sent",
                         qPrintable(entry.ref.day.toString(Qt::ISODate)));
                continue;
            }
            months.insert({row.c1.year(), row.c1.month()});
            rows.push_back(std::move(row));
        }
    }
    PgTransaction t(conn);
    for (const auto& [year, month] : months)
        CentralSchema::ensureMonth(conn, year, month);
    for (const CallRecordRow& row : rows) {
        const QTime time = row.c2.isValid() ? row.c2 : QTime(0, 0);
        conn.exec(kUpsert,
                  {m_workstation, row.cnp,
                   QString(row.c1.toString(Qt::ISODate) + u' ' + time.toString(Qt::ISODate)),
                   row.c3, row.c4, row.c5, seconds(row.c6), seconds(row.c7), row.c8, row.c9,
                   row.c10, QString::fromLatin1(row.c11 ? "true" : "false"), row.c12});
        if (!row.c9.isEmpty())
            sendRecording(conn, row);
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
    const QTime time = row.c2.isValid() ? row.c2 : QTime(0, 0);
    const PgParam length = seconds(row.c7);
    conn.exec(QStringLiteral("INSERT INTO calvetra.recordings (workstation, recording_id, "
                             "line_id, start_time, length_ms, sha256, audio) VALUES ($1, $2, $3, "
                             "$4::timestamp, $5::bigint * 1000, $6, $7) ON CONFLICT "
                             "(workstation, recording_id) DO NOTHING"),
              {m_workstation, row.c9, row.c12,
               QString(row.c1.toString(Qt::ISODate) + u' ' + time.toString(Qt::ISODate)),
               length.isNull ? PgParam(0) : length, hash, PgParam::binary(audio)});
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
