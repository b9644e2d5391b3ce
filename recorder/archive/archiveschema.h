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
// A day attachment archive table "Msg_" + yyyyMMdd: recording id, the whole WAV file and the
// SHA-256 of those bytes (C2, 64 hexadecimal digits; empty in tables and rows stored before
// it existed, see AttachmentHash).
const TableLayout& attachment();
const TableLayout& users();
const TableLayout& translate();

} // namespace ArchiveSchema
