#include "recorder/archive/archivepaths.h"
#include "recorder/archive/callrecordwriter.h"
#include "recorder/archive/databaseconnections.h"
#include "recorder/archive/databaserepair.h"
#include "recorder/base/eventlog.h"
#include "recorder/base/runningconfig.h"
#include "recorder/browser/archivefilter.h"
#include "recorder/browser/calllistcolumns.h"
#include "recorder/browser/calllistmodel.h"
#include "recorder/browser/resultpages.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <tuple>

namespace {

const QDate kDay(2024, 3, 11);

QStringList names(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* name : list)
        out << QString::fromUtf8(name);
    return out;
}

// The call list's filter view over a result the filter collected from day archives written by
// the recorder's writer.
class FilterViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createMainDatabase(true);
        connections.main.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
        config.monitorRows = 1000;
    }

    // Rows written in one batch, in the order given.
    void store(const std::vector<CallRecordRow>& rows)
    {
        writer.beginBatch();
        for (const CallRecordRow& row : rows) {
            writer.beginItem();
            writer.putInDayArchive(row.c1, row);
            writer.finish();
        }
        ASSERT_TRUE(writer.endBatch().empty());
    }
    static CallRecordRow row(const QDate& day, const QTime& time, const QString& extension,
                             const QString& cnp, const QString& number = {})
    {
        CallRecordRow r;
        r.c1 = day;
        r.c2 = time;
        r.c3 = extension;
        r.c4 = number;
        r.c10 = QStringLiteral("1");
        r.c11 = true;
        r.cnp = cnp;
        return r;
    }
    void collect(const QDate& s, const QDate& e)
    {
        FilterCriteria c;
        c.S = s;
        c.E = e;
        ASSERT_TRUE(filter.start(c, false));
        filter.runToEnd();
    }
    static QStringList cnps(const CallListModel& model)
    {
        QStringList out;
        for (int i = 0; i < model.rowCount(); ++i)
            out << model.rowAt(i).cnp;
        return out;
    }

    TestProgramFolder folder;
    ManualClock clock{QDateTime(kDay, QTime(10, 0))};
    DatabaseConnections connections{TestProgramFolder::key()};
    ArchivePaths paths{folder.path() + QStringLiteral("Records/")};
    EventLog events{clock};
    DatabaseRepair repair{clock, events};
    RunningConfig config;
    CallRecordWriter writer{connections, paths, repair, config};
    ArchiveFilter filter{connections.raport, paths, events, clock};
    CallListModel model{connections.main};
};

TEST_F(FilterViewTest, ShowsTheResultByDateTimeExtensionAndTitleClicksSortIt)
{
    const QDate next = kDay.addDays(1);
    // Written out of order; record ids deliberately disagree with the date and time.
    store(
        {row(next, QTime(8, 0), QStringLiteral("105"), QStringLiteral("a"), QStringLiteral("3")),
         row(kDay, QTime(9, 0), QStringLiteral("201"), QStringLiteral("b"), QStringLiteral("1")),
         row(kDay, QTime(9, 0), QStringLiteral("105"), QStringLiteral("c"), QStringLiteral("4")),
         row(kDay, QTime(7, 30), QStringLiteral("300"), QStringLiteral("d"), QStringLiteral("2")),
         row(next, QTime(0, 0), QStringLiteral("201"), QStringLiteral("e"), QStringLiteral("5"))});
    collect(kDay, next);
    ASSERT_TRUE(model.openFilter(connections.raport));
    EXPECT_TRUE(model.isFilterView());
    EXPECT_FALSE(model.canFetchMore({}));
    EXPECT_EQ(cnps(model), names({"d", "c", "b", "e", "a"}));
    EXPECT_EQ(model.data(model.index(0, CallListColumns::C2)), QStringLiteral("07:30:00"));

    struct Click
    {
        int column;
        bool ascending;
        QStringList expected;
    };
    // The first click on any title sorts ascending, the next one on it descending; the date
    // title sorts by record id.
    const std::vector<Click> clicks = {
        {CallListColumns::C4, true, names({"b", "d", "a", "c", "e"})},
        {CallListColumns::C4, false, names({"e", "c", "a", "d", "b"})},
        {CallListColumns::C1, true, names({"a", "b", "c", "d", "e"})},
        {CallListColumns::C1, false, names({"e", "d", "c", "b", "a"})},
        {CallListColumns::C3, true, names({"a", "c", "b", "e", "d"})},
    };
    for (const Click& click : clicks) {
        SCOPED_TRACE(click.column);
        ASSERT_TRUE(model.sortByTitle(click.column));
        EXPECT_TRUE(model.isFilterView());
        EXPECT_EQ(model.order().ascending, click.ascending);
        EXPECT_EQ(cnps(model), click.expected);
    }

    // A snapshot: new rows of "Records" do not reach it.
    ASSERT_TRUE(writer.putLive(row(kDay, QTime(9, 0), QStringLiteral("105"), QStringLiteral("f"))));
    model.refresh();
    EXPECT_EQ(model.rowCount(), 5);

    // The monitor view takes over again, over "Records", and sorts "Records".
    ASSERT_TRUE(model.openMonitor(QString()));
    EXPECT_FALSE(model.isFilterView());
    EXPECT_EQ(cnps(model), names({"f"}));
    ASSERT_TRUE(model.sortByTitle(CallListColumns::C3));
    EXPECT_EQ(cnps(model), names({"f"}));
}

TEST_F(FilterViewTest, RowsAreReadByPageWhereTheyAreAsked)
{
    const int n = 20 * ResultPages::kPageRows + 17;
    std::vector<CallRecordRow> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back(row(kDay, QTime(0, 0).addSecs((i * 7919) % 86400),
                           QString::number(100 + i % 7), QStringLiteral("r%1").arg(i)));
    store(rows);
    collect(kDay, kDay);
    auto sorted = rows;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return std::tie(a.c1, a.c2, a.c3) < std::tie(b.c1, b.c2, b.c3);
    });

    ASSERT_TRUE(model.openFilter(connections.raport));
    // The count is known before any row is read.
    EXPECT_EQ(model.rowCount(), n);
    EXPECT_EQ(model.filterPagesRead(), 0);

    struct Look
    {
        int row;
        qint64 pagesAfter;
    };
    const std::vector<Look> looks = {
        {n - 1, 1}, // the last row: one page, not every row before it
        {n - 2, 1}, {n / 2, 2}, {0, 3}, {n - 1, 3}, // still cached
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(look.row);
        EXPECT_EQ(model.rowAt(look.row).cnp, sorted[size_t(look.row)].cnp);
        EXPECT_EQ(model.filterPagesRead(), look.pagesAfter);
    }

    // Reading every row goes through a bounded cache and keeps the order.
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(model.rowAt(i).cnp, sorted[size_t(i)].cnp) << i;
    EXPECT_EQ(model.filterPagesRead(), 3 + 21 - 3);

    // A sort numbers the rows again; the count stays.
    ASSERT_TRUE(model.sortByTitle(CallListColumns::C2));
    EXPECT_EQ(model.rowCount(), n);
    EXPECT_EQ(model.filterPagesRead(), 0);
}

} // namespace
