#include "recorder/browser/calllistcolumns.h"
#include "recorder/browser/calllistorder.h"

#include <gtest/gtest.h>

namespace {

using namespace CallListColumns;

TEST(ListOrder, TitleClicksToggleTheDirection)
{
    const ListOrder noOrder{};
    const struct
    {
        const char* name;
        ListOrder current;
        int column;
        ListOrder next;
    } cases[] = {
        {"monitor, first click on the date: descending by record id",
         ListOrder::monitor(),
         C1,
         {QStringLiteral("CNP"), false}},
        {"monitor, second click on the date: ascending again",
         {QStringLiteral("CNP"), false},
         C1,
         {QStringLiteral("CNP"), true}},
        {"monitor, first click on the time",
         ListOrder::monitor(),
         C2,
         {QStringLiteral("C2"), true}},
        {"ascending by extension, click on the extension",
         {QStringLiteral("C3"), true},
         C3,
         {QStringLiteral("C3"), false}},
        {"descending by extension, click on the extension",
         {QStringLiteral("C3"), false},
         C3,
         {QStringLiteral("C3"), true}},
        {"ascending by the kind, click on the extension",
         {QStringLiteral("C10"), true},
         C3,
         {QStringLiteral("C3"), true}},
        {"ascending by the line, click on the time",
         {QStringLiteral("C12"), true},
         C2,
         {QStringLiteral("C2"), true}},
        {"filter result, first click on the date", noOrder, C1, {QStringLiteral("CNP"), true}},
        {"filter result, first click on the call type", noOrder, C8, {QStringLiteral("C8"), true}},
        {"click outside the columns",
         {QStringLiteral("C3"), false},
         99,
         {QStringLiteral("C3"), false}},
        {"negative column", ListOrder::monitor(), -1, ListOrder::monitor()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(orderAfterTitleClick(c.current, c.column), c.next);
    }
}

TEST(ListOrder, OrderByClause)
{
    EXPECT_EQ(ListOrder::monitor().orderByClause(), QStringLiteral("ORDER BY CNP ASC"));
    EXPECT_EQ((ListOrder{QStringLiteral("CNP"), false}).orderByClause(),
              QStringLiteral("ORDER BY CNP DESC"));
    // Rows of one value keep the order of their record ids, in the same direction.
    EXPECT_EQ((ListOrder{QStringLiteral("C3"), false}).orderByClause(),
              QStringLiteral("ORDER BY C3 DESC, CNP DESC"));
    EXPECT_TRUE(ListOrder{}.orderByClause().isEmpty());
}

TEST(ListOrder, MonitorQueryBindsTheExtension)
{
    const QString extension = QStringLiteral("201' OR '1'='1");
    const ListQuery restricted = monitorQuery(extension, ListOrder::monitor());
    EXPECT_FALSE(restricted.sql.contains(extension));
    EXPECT_TRUE(restricted.sql.contains(QStringLiteral("WHERE C3 = ?")));
    EXPECT_EQ(restricted.params, QVariantList{extension});

    const ListQuery all = monitorQuery(QString(), ListOrder::monitor(), 10, 20);
    EXPECT_FALSE(all.sql.contains(QStringLiteral("WHERE")));
    EXPECT_TRUE(all.sql.endsWith(QStringLiteral("ORDER BY CNP ASC LIMIT ? OFFSET ?")));
    EXPECT_EQ(all.params, (QVariantList{qint64(10), qint64(20)}));
}

} // namespace
