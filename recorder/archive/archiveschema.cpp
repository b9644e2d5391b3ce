#include "recorder/archive/archiveschema.h"

#include "shared/database.h"

#include <QSet>

namespace ArchiveSchema {

const TableLayout& callRecord()
{
    static const TableLayout layout = {
        {QStringLiteral("C1"), FieldType::Date, 0, QStringLiteral("Data")},
        {QStringLiteral("C2"), FieldType::Time, 0, QStringLiteral("Ora")},
        {QStringLiteral("C3"), FieldType::WideText, 15, QStringLiteral("Interior")},
        {QStringLiteral("C4"), FieldType::WideText, 25, QStringLiteral("Numar format / CLIP")},
        {QStringLiteral("C5"), FieldType::WideText, 10, QStringLiteral("Trunchi")},
        {QStringLiteral("C6"), FieldType::WideText, 15, QStringLiteral("Durata conversatie")},
        {QStringLiteral("C7"), FieldType::WideText, 15, QStringLiteral("Durata inregistrare")},
        {QStringLiteral("C8"), FieldType::WideText, 25, QStringLiteral("Tip apel")},
        {QStringLiteral("C9"), FieldType::WideText, 25, QStringLiteral("ID Recording")},
        {QStringLiteral("C10"), FieldType::WideText, 10, QStringLiteral("Tip")},
        {QStringLiteral("C11"), FieldType::Boolean, 0, QStringLiteral("Voice")},
        {QStringLiteral("C12"), FieldType::WideText, 10, QStringLiteral("Extensia")},
        {QStringLiteral("CNP"), FieldType::WideText, 25, {}},
    };
    return layout;
}

const TableLayout& attachment()
{
    static const TableLayout layout = {
        {QStringLiteral("C0"), FieldType::WideText, 25, QStringLiteral("ID Inregistrare")},
        // Before the audio in the row: reading the hash of a row then needs none of the pages
        // that hold the audio (a column behind a blob is reached only through all of them).
        {QStringLiteral("C2"), FieldType::AnsiText, 64, QStringLiteral("SHA-256")},
        {QStringLiteral("C1"), FieldType::Blob, 0, QStringLiteral("Fisier atasat")},
    };
    return layout;
}

const TableLayout& users()
{
    static const TableLayout layout = {
        {QStringLiteral("C0"), FieldType::WideText, 50, QStringLiteral("Utilizator")},
        {QStringLiteral("C1"), FieldType::WideText, 50, QStringLiteral("Parolă")},
        {QStringLiteral("C2"), FieldType::WideText, 20, QStringLiteral("Tip Utilizator")},
        {QStringLiteral("C3"), FieldType::WideText, 50, QStringLiteral("Nume Utilizator")},
        {QStringLiteral("C4"), FieldType::WideText, 20, QStringLiteral("Interior")},
        {QStringLiteral("C5"), FieldType::Boolean, 0, QStringLiteral("Utilizator distant")},
        {QStringLiteral("CNP"), FieldType::WideText, 25, {}},
    };
    return layout;
}

const TableLayout& translate()
{
    return TranslateTable::layout();
}

const std::vector<TableIndex>& callArchiveIndexes()
{
    static const std::vector<TableIndex> indexes = {
        {QStringLiteral("C2"), {QStringLiteral("C2")}},
        {QStringLiteral("C3_C2"), {QStringLiteral("C3"), QStringLiteral("C2")}},
        {QStringLiteral("C5_C2"), {QStringLiteral("C5"), QStringLiteral("C2")}},
        {QStringLiteral("C9"), {QStringLiteral("C9")}},
        {QStringLiteral("CNP"), {QStringLiteral("CNP")}},
    };
    return indexes;
}

const std::vector<TableIndex>& liveRecordsIndexes()
{
    static const std::vector<TableIndex> indexes = {
        {QStringLiteral("CNP"), {QStringLiteral("CNP")}},
    };
    return indexes;
}

const std::vector<TableIndex>& attachmentIndexes()
{
    static const std::vector<TableIndex> indexes = {
        {QStringLiteral("C0"), {QStringLiteral("C0")}},
    };
    return indexes;
}

const std::vector<TableIndex>& dayArchiveIndexes(const TableLayout& layout)
{
    static const std::vector<TableIndex> none;
    // The layouts are this schema's own objects, one of each.
    if (&layout == &callRecord())
        return callArchiveIndexes();
    if (&layout == &attachment())
        return attachmentIndexes();
    return none;
}

void ensureIndexes(Database& db, const QString& table, const std::vector<TableIndex>& indexes)
{
    QSet<QString> present;
    for (const QVariantList& row :
         db.select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                  "tbl_name = ? COLLATE NOCASE"),
                   {table}))
        present.insert(row.value(0).toString().toLower());
    std::vector<const TableIndex*> missing;
    for (const TableIndex& index : indexes) {
        if (!present.contains((table + u'_' + index.suffix).toLower()))
            missing.push_back(&index);
    }
    if (missing.empty())
        return;
    Transaction t(db);
    for (const TableIndex* index : missing) {
        QStringList columns;
        for (const QString& column : index->columns)
            columns << quoteIdentifier(column);
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ") +
                quoteIdentifier(table + u'_' + index->suffix) + QStringLiteral(" ON ") +
                quoteIdentifier(table) + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) +
                u')');
    }
    t.commit();
}

} // namespace ArchiveSchema
