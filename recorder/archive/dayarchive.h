#pragma once

#include "shared/database.h"
#include "shared/tablelayout.h"

#include <QString>
#include <QStringList>
#include <QVariant>

// Opening the per-day archive files.
namespace DayArchive {

// For writing: points the connection at the file (creating the file and its folders when
// missing, with `pageSize` cipher pages), creates the table with its layout when it does not
// exist, and the indexes of that layout (ArchiveSchema::dayArchiveIndexes) that it lacks.
void openForWriting(Database& connection, const QString& file, const QString& table,
                    const TableLayout& layout, int pageSize = Database::kSmallPages);

// For reading: false, with the connection closed, when the file or the table does not exist.
// A reader never creates a file. `pageSize` is the size the file most likely has; a file of
// the other size opens too.
bool openForReading(Database& connection, const QString& file, const QString& table,
                    int pageSize = Database::kSmallPages);

// Replaces the row whose `keyColumn` equals `key` with `values` (for `columns`, a list of
// column names), in one transaction: a write tried again after a failure never leaves two
// rows of one key.
void replaceRow(Database& db, const QString& table, const QString& keyColumn, const QVariant& key,
                const QStringList& columns, const QVariantList& values);

} // namespace DayArchive
