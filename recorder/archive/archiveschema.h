#pragma once

#include "shared/tablelayout.h"
#include "shared/translationstore.h"

#include <QString>
#include <QStringList>
#include <vector>

class Database;

// The tables of the main database and of the day archives.
namespace ArchiveSchema {

inline const QString kRecordsTable = QStringLiteral("Records");
inline const QString kUsersTable = QStringLiteral("Users");
inline const QString kTranslateTable = TranslateTable::kName;
inline const QString kMainDatabaseFile = QStringLiteral("MainDatabase.dbe");

// The call record: "Records", every "Rec_" + yyyyMMdd table and the in-memory "Temp".
const TableLayout& callRecord();
// A day attachment archive table "Msg_" + yyyyMMdd: recording id (C0), the SHA-256 of the WAV
// file (C2, 64 hexadecimal digits; missing in tables and rows stored before it existed, see
// AttachmentHash) and the whole WAV file (C1). Columns are always named, never taken by
// position: a table made before the hash has C2 last.
const TableLayout& attachment();
const TableLayout& users();
const TableLayout& translate();

// An index of a table, named "<table>_<suffix>".
struct TableIndex
{
    QString suffix;
    QStringList columns;
};

// The indexes of every day call archive table "Rec_" + yyyyMMdd: the recording search of a
// call line by time (C2), by extension and time (C3, C2) and by trunk and time (C5, C2), which
// also serve the search for a call delivered before, the recording's call search and the
// filter's times; the merge of a call into its recordings by recording id (C9); and the
// replacement of a row by its record id (CNP).
const std::vector<TableIndex>& callArchiveIndexes();
// The index of "Records": its rows are replaced and looked up by record id (CNP).
const std::vector<TableIndex>& liveRecordsIndexes();
// The index of every day attachment archive table "Msg_" + yyyyMMdd: the recording id (C0).
const std::vector<TableIndex>& attachmentIndexes();
// The indexes of a day archive table of `layout` (one of the layouts above): the call record's
// or the attachment's; none for another layout.
const std::vector<TableIndex>& dayArchiveIndexes(const TableLayout& layout);

// Creates those of `indexes` that `table` of `db` does not have yet, in one transaction.
// Rows and columns stay as they are; an index already there is left alone, whatever its
// columns.
void ensureIndexes(Database& db, const QString& table, const std::vector<TableIndex>& indexes);

} // namespace ArchiveSchema
