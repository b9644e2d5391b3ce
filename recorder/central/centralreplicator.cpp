#include "recorder/central/centralreplicator.h"

#include "recorder/central/centralschema.h"
#include "recorder/central/pgconnection.h"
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
                                     const DatabaseKey& key, QString workstation)
    : m_outbox(outbox), m_paths(paths), m_key(key), m_workstation(std::move(workstation))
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
