#include "recorder/archive/dayarchive.h"

#include "recorder/archive/archiveschema.h"
#include "shared/database.h"

#include <QDir>
#include <QFileInfo>

namespace DayArchive {

namespace {

void pointAt(Database& connection, const QString& file, Database::OpenMode mode, int pageSize)
{
    if (connection.isOpen() && connection.fileName() == file)
        return;
    connection.open(file, mode, Database::Sharing::Shared, pageSize);
}

} // namespace

void openForWriting(Database& connection, const QString& file, const QString& table,
                    const TableLayout& layout, int pageSize)
{
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder))
        throw DatabaseError("cannot create the archive folder " + folder.toStdString(), 0);
    pointAt(connection, file, Database::OpenMode::CreateIfMissing, pageSize);
    connection.ensureTable(table, layout);
    // A file made before the indexes gets them at its first write.
    ArchiveSchema::ensureIndexes(connection, table, ArchiveSchema::dayArchiveIndexes(layout));
}

bool openForReading(Database& connection, const QString& file, const QString& table, int pageSize)
{
    if (!QFileInfo::exists(file)) {
        connection.close();
        return false;
    }
    pointAt(connection, file, Database::OpenMode::ExistingOnly, pageSize);
    if (!connection.tableExists(table)) {
        connection.close();
        return false;
    }
    return true;
}

void replaceRow(Database& db, const QString& table, const QString& keyColumn, const QVariant& key,
                const QStringList& columns, const QVariantList& values)
{
    QStringList quoted;
    for (const QString& column : columns)
        quoted << quoteIdentifier(column);
    const QString target = quoteIdentifier(table);
    Transaction t(db);
    db.exec(QStringLiteral("DELETE FROM ") + target + QStringLiteral(" WHERE ") +
                quoteIdentifier(keyColumn) + QStringLiteral(" = ?"),
            {key});
    db.exec(QStringLiteral("INSERT INTO ") + target + QStringLiteral(" (") +
                quoted.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + u')',
            values);
    // Committed with full synchronisation: what the write stands for may be deleted after it.
    t.commit();
}

} // namespace DayArchive
