#include "shared/tablelayout.h"

#include <QStringList>

QString quoteIdentifier(const QString& name)
{
    QString escaped = name;
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

QString sqlColumnType(const FieldDef& field)
{
    switch (field.type) {
    case FieldType::WideText:
        return QStringLiteral("NVARCHAR(%1)").arg(field.size);
    case FieldType::AnsiText:
        return QStringLiteral("VARCHAR(%1)").arg(field.size);
    case FieldType::Integer:
        return QStringLiteral("INTEGER");
    case FieldType::Float:
        return QStringLiteral("REAL");
    case FieldType::Boolean:
        return QStringLiteral("BOOLEAN");
    // The names contain "TEXT", which gives the columns text affinity: the stored form is
    // kept exactly as written.
    case FieldType::Date:
        return QStringLiteral("DATETEXT");
    case FieldType::Time:
        return QStringLiteral("TIMETEXT");
    case FieldType::DateTime:
        return QStringLiteral("DATETIMETEXT");
    case FieldType::Memo:
        return QStringLiteral("TEXT");
    case FieldType::Blob:
        return QStringLiteral("BLOB");
    }
    return QStringLiteral("TEXT");
}

QString createTableSql(const QString& table, const TableLayout& layout)
{
    QStringList columns;
    for (const FieldDef& field : layout)
        columns << quoteIdentifier(field.name) + u' ' + sqlColumnType(field);
    return QStringLiteral("CREATE TABLE %1 (%2)")
        .arg(quoteIdentifier(table), columns.join(QStringLiteral(", ")));
}
