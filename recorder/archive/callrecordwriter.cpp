#include "recorder/archive/callrecordwriter.h"

#include "recorder/archive/archivepaths.h"
#include "recorder/archive/archiveschema.h"
#include "recorder/archive/databaseconnections.h"
#include "recorder/archive/databaserepair.h"
#include "recorder/archive/dayarchive.h"
#include "recorder/archive/packtable.h"
#include "recorder/base/runningconfig.h"
#include "shared/database.h"
#include "shared/guarded.h"

#include <QFileInfo>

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

bool CallRecordWriter::putLive(const CallRecordRow& row)
{
    return guarded("storing a row in \"Records\"", [&] {
        DayArchive::replaceRow(m_connections.main, ArchiveSchema::kRecordsTable,
                               QStringLiteral("CNP"), row.cnp, CallRecordRow::columns(),
                               row.values());
        liveChanged();
    });
}

void CallRecordWriter::putInDayArchive(const QDate& day, const CallRecordRow& row)
{
    const auto archive = m_paths.callArchive(day);
    Database& log1 = m_connections.log1;
    m_repair.run(log1, [&] {
        DayArchive::openForWriting(log1, archive.file, archive.table, ArchiveSchema::callRecord());
        DayArchive::replaceRow(log1, archive.table, QStringLiteral("CNP"), row.cnp,
                               CallRecordRow::columns(), row.values());
    });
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
    t.commit();
    return changed;
}

} // namespace

int CallRecordWriter::updateLive(const QString& assignments, const QVariantList& params)
{
    int changed = 0;
    guarded("updating \"Records\"", [&] {
        changed =
            updateTable(m_connections.main, ArchiveSchema::kRecordsTable, assignments, {params});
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
    if (!m_trimNeeded)
        return;
    m_trimNeeded = false;
    if (PackTable(m_connections.main, m_config.monitorRows) > 0)
        Q_EMIT recordsChanged();
}
