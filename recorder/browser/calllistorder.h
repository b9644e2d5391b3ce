#pragma once

#include <QString>
#include <QVariantList>

// The order of the call list: a field and a direction.
struct ListOrder
{
    // The field sorted by ("CNP", "C2" ...); empty for a list in no particular order.
    QString key;
    bool ascending = true;

    // The monitor view's order: creation order, oldest first.
    static ListOrder monitor() { return {QStringLiteral("CNP"), true}; }
    // "ORDER BY <key> ASC|DESC", with the record id after any other key so that rows of one
    // value keep a fixed order between fetches; empty without a key.
    QString orderByClause() const;

    friend bool operator==(const ListOrder&, const ListOrder&) = default;
};

// The field a click on the title of `column` sorts by: the column's field, except that the date
// column sorts by the record id; empty outside the columns.
QString sortKeyOfColumn(int column);
// The order after a click on the title of `column`: descending when the list is already in
// ascending order of that column's key, otherwise ascending. A column outside the list leaves
// the order as it is.
ListOrder orderAfterTitleClick(const ListOrder& current, int column);

// A query with its bound values.
struct ListQuery
{
    QString sql;
    QVariantList params;
};

// The rows of "Records" in `order`, only those whose extension (C3) is `userExtension` when it
// is not empty (bound, never spliced), `limit` rows from `offset` (a negative limit: all).
ListQuery monitorQuery(const QString& userExtension, const ListOrder& order, qint64 limit = -1,
                       qint64 offset = 0);
