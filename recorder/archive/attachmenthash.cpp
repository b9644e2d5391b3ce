#include "recorder/archive/attachmenthash.h"

#include "recorder/archive/archiveschema.h"
#include "shared/database.h"
#include "shared/sha256.h"

#include <QVariant>
#include <algorithm>

namespace AttachmentHash {

QString of(QByteArrayView audio)
{
    return Sha256::of(audio);
}

bool hasColumn(Database& db, const QString& table)
{
    // The engine here predates the table-valued pragma functions; column 1 is the name.
    const auto rows =
        db.select(QStringLiteral("PRAGMA table_info(") + quoteIdentifier(table) + u')');
    return std::any_of(rows.begin(), rows.end(), [](const QVariantList& row) {
        return row.value(1).toString().compare(kColumn, Qt::CaseInsensitive) == 0;
    });
}

void ensureColumn(Database& db, const QString& table)
{
    if (hasColumn(db, table))
        return;
    const auto& layout = ArchiveSchema::attachment();
    const auto field = std::find_if(layout.begin(), layout.end(),
                                    [](const FieldDef& f) { return f.name == kColumn; });
    db.exec(QStringLiteral("ALTER TABLE ") + quoteIdentifier(table) +
            QStringLiteral(" ADD COLUMN ") + quoteIdentifier(kColumn) + u' ' +
            sqlColumnType(*field));
}

void fill(Database& db, const QString& table, qint64 rowid, const QString& hash)
{
    Transaction t(db);
    ensureColumn(db, table);
    db.exec(QStringLiteral("UPDATE ") + quoteIdentifier(table) + QStringLiteral(" SET ") +
                quoteIdentifier(kColumn) + QStringLiteral(" = ? WHERE rowid = ? AND (") +
                quoteIdentifier(kColumn) + QStringLiteral(" IS NULL OR ") +
                quoteIdentifier(kColumn) + QStringLiteral(" = '')"),
            {hash, rowid});
    t.commit();
}

std::optional<QString> stored(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    const QString text = value.toString();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace AttachmentHash
