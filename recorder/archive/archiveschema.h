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
// A day attachment archive table "Msg_" + yyyyMMdd: recording id and the whole WAV file.
const TableLayout& attachment();
const TableLayout& users();
const TableLayout& translate();

} // namespace ArchiveSchema
