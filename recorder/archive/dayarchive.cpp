#include "dayarchive.h"

#include "database.h"

#include <QDir>
#include <QFileInfo>

namespace DayArchive {

namespace {

void pointAt(Database& connection, const QString& file, Database::OpenMode mode)
{
    if (connection.isOpen() && connection.fileName() == file)
        return;
    connection.open(file, mode, Database::Sharing::Shared);
}

} // namespace

void openForWriting(Database& connection, const QString& file, const QString& table,
                    const TableLayout& layout)
{
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder))
        throw DatabaseError("cannot create the archive folder " + folder.toStdString(), 0);
    pointAt(connection, file, Database::OpenMode::CreateIfMissing);
    connection.ensureTable(table, layout);
}

bool openForReading(Database& connection, const QString& file, const QString& table)
{
    if (!QFileInfo::exists(file)) {
        connection.close();
        return false;
    }
    pointAt(connection, file, Database::OpenMode::ExistingOnly);
    if (!connection.tableExists(table)) {
        connection.close();
        return false;
    }
    return true;
}

} // namespace DayArchive
