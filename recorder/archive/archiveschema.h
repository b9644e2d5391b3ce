#pragma once

#include "shared/tablelayout.h"
#include "shared/translationstore.h"

#include <QString>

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

} // namespace ArchiveSchema
