#include "recorder/archive/callrecordwriter.h"

#include "recorder/archive/archivepaths.h"
#include "recorder/archive/archiveschema.h"
#include "recorder/archive/databaseconnections.h"
#include "recorder/archive/databaserepair.h"
#include "recorder/archive/dayarchive.h"
#include "recorder/archive/packtable.h"
#include "recorder/base/runningconfig.h"
#include "shared/database.h"
#include "shared/formatdt.h"
#include "shared/guarded.h"

#include <QFileInfo>

namespace {

// The declared size of a text column of the call record, 0 for the others.
int columnSize(const QString& column)
{
    for (const FieldDef& field : ArchiveSchema::callRecord()) {
        if (field.name == column)
            return field.type == FieldType::WideText ? field.size : 0;
    }
    return 0;
}

QString cut(const QString& text, const QString& column)
{
    const int size = columnSize(column);
    if (size <= 0 || text.size() <= size)
        return text;
    QString kept = text.left(size);
    // Never half a character.
    if (kept.back().isHighSurrogate())
        kept.chop(1);
    return kept;
}

// Cuts every text column of `table` that an update made longer than its size.
void clipColumns(Database& db, const QString& table)
{
    QStringList assignments;
    QStringList tooLong;
    for (const FieldDef& field : ArchiveSchema::callRecord()) {
        if (field.type != FieldType::WideText || field.size <= 0)
            continue;
        const QString column = quoteIdentifier(field.name);
        const QString size = QString::number(field.size);
        assignments << column + QStringLiteral(" = substr(") + column + QStringLiteral(", 1, ") +
                           size + u')';
        tooLong << QStringLiteral("length(") + column + QStringLiteral(") > ") + size;
    }
    db.exec(QStringLiteral("UPDATE ") + quoteIdentifier(table) + QStringLiteral(" SET ") +
            assignments.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
            tooLong.join(QStringLiteral(" OR ")));
}

void writeRow(Database& db, const QString& table, const CallRecordRow& row,
              CallRecordWriter::Existing existing)
{
    const CallRecordRow kept = CallRecordWriter::bounded(row);
    if (existing == CallRecordWriter::Existing::Keep &&
        db.selectValue(QStringLiteral("SELECT 1 FROM ") + quoteIdentifier(table) +
                           QStringLiteral(" WHERE CNP = ?"),
                       {kept.cnp}))
        return;
    DayArchive::replaceRow(db, table, QStringLiteral("CNP"), kept.cnp, CallRecordRow::columns(),
                           kept.values());
}

std::vector<CallRecordRow> rowsOf(Database& db, const QString& table, const QString& cnp,
                                  const QString& recordingId)
{
    QStringList conditions;
    QVariantList params;
    if (!cnp.isEmpty()) {
        conditions << QStringLiteral("CNP = ?");
        params << cnp;
    }
    if (!recordingId.isEmpty()) {
        conditions << QStringLiteral("C9 = ?");
        params << recordingId;
    }
    std::vector<CallRecordRow> found;
    if (conditions.isEmpty())
        return found;
    const QString sql =
        QStringLiteral("SELECT ") + CallRecordRow::columns().join(QStringLiteral(", ")) +
        QStringLiteral(" FROM ") + quoteIdentifier(table) + QStringLiteral(" WHERE ") +
        conditions.join(QStringLiteral(" OR ")) + QStringLiteral(" ORDER BY rowid");
    for (const QVariantList& v : db.select(sql, params)) {
        CallRecordRow row;
        row.c1 = FormatDT::parseDate(v.value(0).toString()).value_or(QDate());
        row.c2 = FormatDT::parseTime(v.value(1).toString()).value_or(QTime());
        row.c3 = v.value(2).toString();
        row.c4 = v.value(3).toString();
        row.c5 = v.value(4).toString();
        row.c6 = v.value(5).toString();
        row.c7 = v.value(6).toString();
        row.c8 = v.value(7).toString();
        row.c9 = v.value(8).toString();
        row.c10 = v.value(9).toString();
        row.c11 = v.value(10).toInt() != 0;
        row.c12 = v.value(11).toString();
        row.cnp = v.value(12).toString();
        found.push_back(row);
    }
    return found;
}

} // namespace

CallRecordWriter::CallRecordWriter(DatabaseConnections& connections, const ArchivePaths& paths,
                                   DatabaseRepair& repair, const RunningConfig& config,
                                   QObject* parent)
    : QObject(parent), m_connections(connections), m_paths(paths), m_repair(repair),
      m_config(config)
{}

void CallRecordWriter::liveChanged()
{
    const auto count =
        m_connections.main.selectValue(QStringLiteral("SELECT count(*) FROM \"Records\""));
    if (count && LiveTableTrim::trimNeeded(count->toLongLong(), m_config.monitorRows))
        m_trimNeeded = true;
    Q_EMIT recordsChanged();
}

CallRecordRow CallRecordWriter::bounded(const CallRecordRow& row)
{
    CallRecordRow kept = row;
    for (auto [text, column] : {std::pair{&kept.c3, "C3"},
                                {&kept.c4, "C4"},
                                {&kept.c5, "C5"},
                                {&kept.c6, "C6"},
                                {&kept.c7, "C7"},
                                {&kept.c8, "C8"},
                                {&kept.c9, "C9"},
                                {&kept.c10, "C10"},
                                {&kept.c12, "C12"},
                                {&kept.cnp, "CNP"}})
        *text = cut(*text, QString::fromLatin1(column));
    return kept;
}

bool CallRecordWriter::putLive(const CallRecordRow& row, Existing existing)
{
    // Damage met in the main database is repaired at once and the write made again.
    return guarded("storing a row in \"Records\"", [&] {
        m_repair.run(m_connections.main, [&] {
            writeRow(m_connections.main, ArchiveSchema::kRecordsTable, row, existing);
        });
        liveChanged();
    });
}

void CallRecordWriter::putInDayArchive(const QDate& day, const CallRecordRow& row,
                                       Existing existing)
{
    const auto archive = m_paths.callArchive(day);
    Database& log1 = m_connections.log1;
    m_repair.run(log1, [&] {
        DayArchive::openForWriting(log1, archive.file, archive.table, ArchiveSchema::callRecord());
        writeRow(log1, archive.table, row, existing);
    });
}

std::vector<CallRecordRow> CallRecordWriter::liveRowsOf(const QString& cnp,
                                                        const QString& recordingId)
{
    std::vector<CallRecordRow> found;
    m_repair.run(m_connections.main, [&] {
        found = rowsOf(m_connections.main, ArchiveSchema::kRecordsTable, cnp, recordingId);
    });
    return found;
}

std::vector<CallRecordRow> CallRecordWriter::dayArchiveRowsOf(const QDate& day, const QString& cnp,
                                                              const QString& recordingId)
{
    const auto archive = m_paths.callArchive(day);
    if (!QFileInfo::exists(archive.file))
        return {};
    Database& log1 = m_connections.log1;
    std::vector<CallRecordRow> found;
    m_repair.run(log1, [&] {
        found.clear();
        if (DayArchive::openForReading(log1, archive.file, archive.table))
            found = rowsOf(log1, archive.table, cnp, recordingId);
    });
    return found;
}

namespace {

int updateTable(Database& db, const QString& table, const QString& assignments,
                const std::vector<QVariantList>& paramRows)
{
    const QString sql = QStringLiteral("UPDATE ") + quoteIdentifier(table) + u' ' + assignments;
    Transaction t(db);
    int changed = 0;
    for (const QVariantList& params : paramRows) {
        db.exec(sql, params);
        changed += db.changes();
    }
    if (changed > 0)
        clipColumns(db, table);
    t.commit();
    return changed;
}

} // namespace

int CallRecordWriter::updateLive(const QString& assignments, const QVariantList& params)
{
    int changed = 0;
    guarded("updating \"Records\"", [&] {
        m_repair.run(m_connections.main, [&] {
            changed = updateTable(m_connections.main, ArchiveSchema::kRecordsTable, assignments,
                                  {params});
        });
        if (changed > 0)
            liveChanged();
    });
    return changed;
}

int CallRecordWriter::updateDayArchive(const QDate& day, const QString& assignments,
                                       const std::vector<QVariantList>& paramRows)
{
    const auto archive = m_paths.callArchive(day);
    if (!QFileInfo::exists(archive.file))
        return 0;
    Database& log1 = m_connections.log1;
    int changed = 0;
    m_repair.run(log1, [&] {
        changed = 0;
        if (DayArchive::openForReading(log1, archive.file, archive.table))
            changed = updateTable(log1, archive.table, assignments, paramRows);
    });
    return changed;
}

void CallRecordWriter::finish()
{
    m_connections.log1.close();
    if (m_trimNeeded) {
        m_trimNeeded = false;
        if (PackTable(m_connections.main, m_config.monitorRows) > 0)
            Q_EMIT recordsChanged();
    }
    // The trim passes its failures over; damage it met is repaired here.
    if (m_repair.repairIfDamaged(m_connections.main))
        Q_EMIT recordsChanged();
}
