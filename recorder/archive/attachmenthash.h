#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <optional>

class Database;

// The SHA-256 kept with each recording's audio in column C2 of its attachment table, so that
// audio changed after it was archived is evident. Archives made before the column existed stay
// readable as they are: the column is added to such a table when a hash is first written into
// it, and a row without a hash gets the hash of its audio the first time it is read.
namespace AttachmentHash {

inline const QString kColumn = QStringLiteral("C2");

// The hash of a recording's audio; a row stored without audio has the hash of no bytes.
QString of(QByteArrayView audio);

// True when `table` has the hash column.
bool hasColumn(Database& db, const QString& table);
// Adds the hash column to a table made before it existed; nothing when it has it.
void ensureColumn(Database& db, const QString& table);
// Writes `hash` into the row `rowid` when that row has no hash yet (adding the column when
// needed), committed with full synchronisation.
void fill(Database& db, const QString& table, qint64 rowid, const QString& hash);

// The stored hash as it was read: nullopt when the table has no hash column or the row none.
std::optional<QString> stored(const QVariant& value);

} // namespace AttachmentHash
