#include "recorder/browser/calllistorder.h"

#include "recorder/archive/archiveschema.h"
#include "recorder/archive/callrecordrow.h"
#include "recorder/browser/calllistcolumns.h"
#include "shared/tablelayout.h"

QString ListOrder::orderByClause() const
{
    if (key.isEmpty())
        return QString();
    const QString direction = ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    QString clause = QStringLiteral("ORDER BY ") + key + direction;
    if (key != u"CNP")
        clause += QStringLiteral(", CNP") + direction;
    return clause;
}

QString sortKeyOfColumn(int column)
{
    if (column == CallListColumns::C1)
        return QStringLiteral("CNP");
    return CallListColumns::fieldName(column);
}

ListOrder orderAfterTitleClick(const ListOrder& current, int column)
{
    const QString key = sortKeyOfColumn(column);
    if (key.isEmpty())
        return current;
    return {key, !(current.key == key && current.ascending)};
}

ListQuery monitorQuery(const QString& userExtension, const ListOrder& order, qint64 limit,
                       qint64 offset)
{
    ListQuery query;
    query.sql = QStringLiteral("SELECT ") + CallRecordRow::columns().join(QStringLiteral(", ")) +
                QStringLiteral(" FROM ") + quoteIdentifier(ArchiveSchema::kRecordsTable);
    if (!userExtension.isEmpty()) {
        query.sql += QStringLiteral(" WHERE C3 = ?");
        query.params << userExtension;
    }
    const QString orderBy = order.orderByClause();
    if (!orderBy.isEmpty())
        query.sql += u' ' + orderBy;
    if (limit >= 0 || offset > 0) {
        query.sql += QStringLiteral(" LIMIT ? OFFSET ?");
        query.params << limit << offset;
    }
    return query;
}
