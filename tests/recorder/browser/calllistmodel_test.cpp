#include "recorder/archive/archivepaths.h"
#include "recorder/archive/archiveschema.h"
#include "recorder/archive/callrecordwriter.h"
#include "recorder/archive/databaseconnections.h"
#include "recorder/archive/databaserepair.h"
#include "recorder/base/eventlog.h"
#include "recorder/base/runningconfig.h"
#include "recorder/browser/calllistcolumns.h"
#include "recorder/browser/calllistmodel.h"
#include "tests/recorder/browser/samplecallrow.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The main database with "Records", written through the recorder's one writer of call records.
class CallListModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createMainDatabase(true);
        connections.main.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
        config.monitorRows = 1000;
    }

    // A call record of `extension` whose record id is the `n`-th in creation order.
    static CallRecordRow record(int n, const QString& extension,
                                const QString& kind = QStringLiteral("1"))
    {
        return sampleCallRow(n, extension, kind);
    }
    void put(const CallRecordRow& row) { ASSERT_TRUE(writer.putLive(row)); }
    static void fetchAll(CallListModel& model)
    {
        while (model.canFetchMore(QModelIndex()))
            model.fetchMore(QModelIndex());
    }
    static QStringList cnps(const CallListModel& model)
    {
        QStringList out;
        for (int i = 0; i < model.rowCount(); ++i)
            out << model.rowAt(i).cnp;
        return out;
    }

    TestProgramFolder folder;
    ManualClock clock{QDateTime(QDate(2024, 3, 14), QTime(10, 0))};
    DatabaseConnections connections{TestProgramFolder::key()};
    ArchivePaths paths{folder.path() + QStringLiteral("Records/")};
    EventLog events{clock};
    DatabaseRepair repair{clock, events};
    RunningConfig config;
    CallRecordWriter writer{connections, paths, repair, config};
};

TEST_F(CallListModelTest, MonitorReadsRecordIdOrderInBatches)
{
    for (int n : {5, 2, 7, 1, 6, 3, 4})
        put(record(n, QStringLiteral("201")));
    CallListModel model(connections.main, 3);
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));
    ASSERT_TRUE(model.openMonitor(QString()));
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_TRUE(model.canFetchMore(QModelIndex()));
    model.fetchMore(QModelIndex());
    EXPECT_EQ(model.rowCount(), 6);
    model.fetchMore(QModelIndex());
    EXPECT_EQ(model.rowCount(), 7);
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));
    QStringList expected;
    for (int n = 1; n <= 7; ++n)
        expected << record(n, {}).cnp;
    EXPECT_EQ(cnps(model), expected);

    // What the grid shows of a row.
    EXPECT_EQ(model.data(model.index(0, CallListColumns::C1)), QStringLiteral("2024-03-14"));
    EXPECT_EQ(model.data(model.index(0, CallListColumns::C2)), QStringLiteral("10:00:01"));
    EXPECT_EQ(model.data(model.index(0, CallListColumns::C3)), QStringLiteral("201"));
    EXPECT_EQ(model.data(model.index(0, CallListColumns::C11)), QVariant(true));
    EXPECT_EQ(model.data(model.index(0, CallListColumns::C8), Qt::TextAlignmentRole),
              QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter)));
    EXPECT_FALSE(model.data(model.index(0, CallListColumns::Count)).isValid());
}

TEST_F(CallListModelTest, ExtensionRestrictionHoldsInEverySortAndDirection)
{
    const QString own = QStringLiteral("201");
    const QString sneaky = QStringLiteral("201' OR '1'='1");
    int ownRows = 0;
    for (int n = 1; n <= 12; ++n) {
        const QString extension = n % 3 == 0 ? own : n % 3 == 1 ? QStringLiteral("202") : sneaky;
        ownRows += extension == own;
        put(record(n, extension, QString::number(n % 4)));
    }
    CallListModel model(connections.main, 2);
    ASSERT_TRUE(model.openMonitor(own));
    for (int column = 0; column < CallListColumns::Count; ++column) {
        for (int click = 1; click <= 2; ++click) {
            SCOPED_TRACE(
                QStringLiteral("column %1, click %2").arg(column).arg(click).toStdString());
            ASSERT_TRUE(model.sortByTitle(column));
            EXPECT_EQ(model.order().key, sortKeyOfColumn(column));
            // From the monitor's order the date title starts descending, any other ascending.
            EXPECT_EQ(model.order().ascending,
                      column == CallListColumns::C1 ? click == 2 : click == 1);
            fetchAll(model);
            ASSERT_EQ(model.rowCount(), ownRows);
            for (int i = 0; i < model.rowCount(); ++i)
                EXPECT_EQ(model.rowAt(i).c3, own);
        }
    }
    // The extension is a value, never part of the query.
    ASSERT_TRUE(model.openMonitor(QStringLiteral("x' OR '1'='1")));
    EXPECT_EQ(model.rowCount(), 0);
    ASSERT_TRUE(model.openMonitor(sneaky));
    fetchAll(model);
    EXPECT_EQ(model.rowCount(), 4);
}

TEST_F(CallListModelTest, DateTitleGivesDescendingThenAscendingRecordIds)
{
    for (int n = 1; n <= 4; ++n)
        put(record(n, QStringLiteral("201")));
    CallListModel model(connections.main);
    ASSERT_TRUE(model.openMonitor(QString()));
    const QStringList ascending = cnps(model);
    ASSERT_TRUE(model.sortByTitle(CallListColumns::C1));
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(cnps(model), descending);
    ASSERT_TRUE(model.sortByTitle(CallListColumns::C1));
    EXPECT_EQ(cnps(model), ascending);
}

TEST_F(CallListModelTest, FollowsStoredRowsWithoutAReset)
{
    const QString own = QStringLiteral("201");
    for (int n = 1; n <= 3; ++n)
        put(record(n, own));
    CallListModel model(connections.main);
    ASSERT_TRUE(model.openMonitor(own));
    QObject::connect(&writer, &CallRecordWriter::recordsChanged, &model, &CallListModel::refresh);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    // The operator's selection, not on the last row.
    const QPersistentModelIndex selected = model.index(1, CallListColumns::C3);

    put(record(4, own));
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 3);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 3);
    EXPECT_EQ(model.rowAt(3).cnp, record(4, own).cnp);

    // Another extension's row changes nothing in this list.
    put(record(5, QStringLiteral("202")));
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(changed.count(), 0);

    // A recording is linked to the second call.
    CallRecordRow linked = record(2, own);
    linked.c7 = QStringLiteral("00:00:42");
    linked.c9 = QStringLiteral("2024031410000212345678");
    linked.c12 = QStringLiteral("3");
    put(linked);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 1);
    EXPECT_EQ(changed.at(0).at(1).toModelIndex().row(), 1);
    EXPECT_EQ(model.rowAt(1).c9, linked.c9);
    EXPECT_EQ(model.rowAt(1).c12, QStringLiteral("3"));

    // An update through the writer's update path.
    ASSERT_EQ(writer.updateLive(QStringLiteral("SET C7 = ? WHERE CNP = ?"),
                                {QStringLiteral("00:00:43"), linked.cnp}),
              1);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(model.rowAt(1).c7, QStringLiteral("00:00:43"));

    // The oldest row is trimmed.
    connections.main.exec(QStringLiteral("DELETE FROM \"Records\" WHERE CNP = ?"),
                          {record(1, own).cnp});
    model.refresh();
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(1).toInt(), 0);
    EXPECT_EQ(model.rowCount(), 3);

    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(layouts.count(), 0);
    ASSERT_TRUE(selected.isValid());
    EXPECT_EQ(selected.row(), 0);
    EXPECT_EQ(model.rowAt(selected.row()).cnp, linked.cnp);
    EXPECT_EQ(cnps(model), (QStringList{linked.cnp, record(3, own).cnp, record(4, own).cnp}));
}

TEST_F(CallListModelTest, RowsPastThoseReadWaitForTheNextFetch)
{
    for (int n = 1; n <= 4; ++n)
        put(record(n, QStringLiteral("201")));
    CallListModel model(connections.main, 2);
    ASSERT_TRUE(model.openMonitor(QString()));
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    put(record(5, QStringLiteral("201")));
    CallRecordRow updated = record(1, QStringLiteral("201"));
    updated.c7 = QStringLiteral("00:00:10");
    put(updated);
    model.refresh();
    // The new row lies past the two rows read; the changed one is among them.
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.rowAt(0).c7, QStringLiteral("00:00:10"));
    EXPECT_TRUE(model.canFetchMore(QModelIndex()));
    fetchAll(model);
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.rowAt(4).cnp, record(5, {}).cnp);

    // With a trim the rows read move up, and the next ones come in behind them.
    connections.main.exec(QStringLiteral("DELETE FROM \"Records\" WHERE CNP <= ?"),
                          {record(4, {}).cnp});
    for (int n = 6; n <= 9; ++n)
        put(record(n, QStringLiteral("201")));
    CallListModel partial(connections.main, 2);
    ASSERT_TRUE(partial.openMonitor(QString()));
    connections.main.exec(QStringLiteral("DELETE FROM \"Records\" WHERE CNP = ?"),
                          {record(5, {}).cnp});
    partial.refresh();
    EXPECT_EQ(cnps(partial), (QStringList{record(6, {}).cnp, record(7, {}).cnp}));
    EXPECT_TRUE(partial.canFetchMore(QModelIndex()));
}

TEST_F(CallListModelTest, AnUpdateThatMovesARowInAnotherSortKeepsTheSelection)
{
    put(record(1, QStringLiteral("201")));
    put(record(2, QStringLiteral("201")));
    put(record(3, QStringLiteral("201")));
    CallListModel model(connections.main);
    ASSERT_TRUE(model.openMonitor(QString()));
    ASSERT_TRUE(model.sortByTitle(CallListColumns::C7)); // C7 ascending, then record id
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
    const QPersistentModelIndex selected = model.index(0, CallListColumns::C4);
    const QString selectedCnp = model.rowAt(0).cnp;

    // The first row gets a recording duration and sorts last.
    ASSERT_EQ(writer.updateLive(QStringLiteral("SET C7 = ? WHERE CNP = ?"),
                                {QStringLiteral("00:01:00"), selectedCnp}),
              1);
    model.refresh();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(layouts.count(), 1);
    ASSERT_TRUE(selected.isValid());
    EXPECT_EQ(selected.row(), 2);
    EXPECT_EQ(selected.column(), int(CallListColumns::C4));
    EXPECT_EQ(model.rowAt(2).cnp, selectedCnp);
    EXPECT_EQ(model.rowAt(2).c7, QStringLiteral("00:01:00"));
}

TEST_F(CallListModelTest, AFailingQueryLeavesTheListAsItWas)
{
    CallListModel model(connections.main);
    connections.main.exec(QStringLiteral("DROP TABLE \"Records\""));
    EXPECT_FALSE(model.openMonitor(QString()));
    EXPECT_FALSE(model.isOpen());
    EXPECT_EQ(model.rowCount(), 0);
    model.refresh(); // closed: nothing to do
    EXPECT_FALSE(model.sortByTitle(CallListColumns::C1));

    connections.main.createTable(QStringLiteral("Records"), ArchiveSchema::callRecord());
    put(record(1, QStringLiteral("201")));
    ASSERT_TRUE(model.openMonitor(QString()));
    connections.main.exec(QStringLiteral("DROP TABLE \"Records\""));
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    model.refresh();
    EXPECT_FALSE(model.sortByTitle(CallListColumns::C3));
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.order(), ListOrder::monitor());
}

TEST_F(CallListModelTest, TitlesAsSetAndARefreshEnclosedInItsSignals)
{
    CallListModel model(connections.main);
    EXPECT_EQ(model.headerData(CallListColumns::C4, Qt::Horizontal).toString(),
              QStringLiteral("Numar format / CLIP"));
    QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);
    model.setTitles({QStringLiteral("Date"), QStringLiteral("Time")}, true);
    EXPECT_EQ(headers.count(), 1);
    EXPECT_EQ(model.headerData(CallListColumns::C2, Qt::Horizontal).toString(),
              QStringLiteral("Time"));
    // A column without a title of its own keeps its untranslated one.
    EXPECT_EQ(model.headerData(CallListColumns::C3, Qt::Horizontal).toString(),
              QStringLiteral("Interior"));
    for (int column = 0; column < CallListColumns::Count; ++column) {
        SCOPED_TRACE(CallListColumns::fieldName(column).toStdString());
        const QVariant alignment = model.headerData(column, Qt::Horizontal, Qt::TextAlignmentRole);
        if (column < CallListColumns::kShownCount) {
            EXPECT_EQ(alignment.value<Qt::Alignment>(), Qt::AlignRight | Qt::AlignVCenter);
        } else {
            EXPECT_FALSE(alignment.isValid());
        }
    }
    model.setTitles({}, false);
    EXPECT_EQ(model.headerData(CallListColumns::C1, Qt::Horizontal, Qt::TextAlignmentRole)
                  .value<Qt::Alignment>(),
              Qt::AlignLeft | Qt::AlignVCenter);

    // A view tells the rows that arrive from the rows it fetches by the refresh's signals.
    put(record(1, QStringLiteral("201")));
    ASSERT_TRUE(model.openMonitor(QString()));
    QStringList seen;
    QObject::connect(&model, &CallListModel::aboutToRefresh, &model,
                     [&] { seen << QStringLiteral("about"); });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model,
                     [&] { seen << QStringLiteral("inserted"); });
    QObject::connect(&model, &CallListModel::refreshed, &model,
                     [&] { seen << QStringLiteral("refreshed"); });
    put(record(2, QStringLiteral("201")));
    model.refresh();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("about"), QStringLiteral("inserted"),
                                 QStringLiteral("refreshed")}));
}

} // namespace

namespace {

// An update that changes one field of a row already shown reaches the view, whichever field it
// is: the refresh keeps rows it judges unchanged without reading them again.
TEST_F(CallListModelTest, AnUpdateOfAnyOneFieldIsReported)
{
    const struct
    {
        const char* field;
        std::function<void(CallRecordRow&)> change;
    } cases[] = {
        {"date",
         [](CallRecordRow& r) {
             r.c1 = r.c1.addDays(1);
         }},
        {"time",
         [](CallRecordRow& r) {
             r.c2 = r.c2.addSecs(1);
         }},
        {"number",
         [](CallRecordRow& r) {
             r.c4 = QStringLiteral("0700000000");
         }},
        {"recording id",
         [](CallRecordRow& r) {
             r.c9 = QStringLiteral("2024031410000000000001");
         }},
        {"kind",
         [](CallRecordRow& r) {
             r.c10 = QStringLiteral("7");
         }},
        {"voice",
         [](CallRecordRow& r) {
             r.c11 = !r.c11;
         }},
        {"line",
         [](CallRecordRow& r) {
             r.c12 = QStringLiteral("3");
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        CallRecordRow row = record(++n, QStringLiteral("201"));
        put(row);
        CallListModel model(connections.main);
        ASSERT_TRUE(model.openMonitor(QString()));
        fetchAll(model);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        c.change(row);
        connections.main.exec(QStringLiteral("DELETE FROM \"Records\" WHERE CNP = ?"), {row.cnp});
        put(row);
        model.refresh();
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(model.rowAt(model.rowCount() - 1).values(), row.values());
    }
}

} // namespace

namespace {

// A login whose read fails leaves no row of the user before: the list is closed, and it stays
// restricted to the new user's extension when it is read again.
TEST_F(CallListModelTest, AFailedOpenForAnExtensionLeavesNoOtherRowsBehind)
{
    for (int n = 1; n <= 4; ++n)
        put(record(n, n % 2 ? QStringLiteral("105") : QStringLiteral("300")));
    CallListModel model(connections.main);
    ASSERT_TRUE(model.openMonitor(QString()));
    EXPECT_EQ(model.rowCount(), 4);
    connections.main.exec(QStringLiteral("ALTER TABLE \"Records\" RENAME TO \"R2\""));
    EXPECT_FALSE(model.openMonitor(QStringLiteral("105")));
    EXPECT_FALSE(model.isOpen());
    EXPECT_EQ(model.rowCount(), 0);
    connections.main.exec(QStringLiteral("ALTER TABLE \"R2\" RENAME TO \"Records\""));
    model.refresh();
    EXPECT_EQ(model.rowCount(), 0) << "a closed list does not follow";
    ASSERT_TRUE(model.openMonitor(QStringLiteral("105")));
    fetchAll(model);
    for (int i = 0; i < model.rowCount(); ++i)
        EXPECT_EQ(model.rowAt(i).c3, QStringLiteral("105"));
}

// Screen readers get a text for the picture of the call-type cell.
TEST_F(CallListModelTest, TheCallTypeCellTellsScreenReadersWhatItsPictureShows)
{
    CallRecordRow call = record(1, QStringLiteral("105"));
    CallRecordRow voice = record(2, QStringLiteral("105"), QStringLiteral("7"));
    voice.c9 = QStringLiteral("2024031410000000000002");
    CallRecordRow sound = record(3, QStringLiteral("105"), QStringLiteral("0"));
    sound.c9 = QStringLiteral("2024031410000000000003");
    sound.c11 = false;
    for (const CallRecordRow& row : {call, voice, sound})
        put(row);
    CallListModel model(connections.main);
    ASSERT_TRUE(model.openMonitor(QString()));
    const auto spoken = [&](int row) {
        return model.data(model.index(row, CallListColumns::C8), Qt::AccessibleTextRole).toString();
    };
    EXPECT_EQ(spoken(0), call.c8);
    EXPECT_EQ(spoken(1), QStringLiteral("Înregistrare voce"));
    EXPECT_EQ(spoken(2), QStringLiteral("Înregistrare sunet"));
    model.setPlayingRecordingId(voice.c9);
    EXPECT_EQ(spoken(1), QStringLiteral("Se redă"));
}

} // namespace
