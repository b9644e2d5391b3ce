#include "recorder/archive/archiveschema.h"
#include "recorder/archive/packtable.h"
#include "shared/database.h"
#include "tests/support/testprogramfolder.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

TEST(LiveTableTrimTest, ThresholdIsOneAndAHalfTimesRoundedToEven)
{
    const std::vector<std::pair<int, qint64>> cases = {
        {1, 2},
        {2, 3},
        {3, 4},
        {5, 8},
        {7, 10},
        {10, 15},
        {200, 300},
        {201, 302},
        {1000, 1500},
        // A setting below the dialog's minimum counts as 1.
        {0, 2},
        {-5, 2},
    };
    for (const auto& [monitorRows, threshold] : cases)
        EXPECT_EQ(LiveTableTrim::trimThreshold(monitorRows), threshold) << monitorRows;
}

class PackTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createMainDatabase(true);
        main.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
    }

    // Rows with CNP "0001", "0002" ... inserted in the given order of numbers.
    void insertRows(const std::vector<int>& numbers)
    {
        Transaction t(main);
        for (int n : numbers)
            main.exec(QStringLiteral("INSERT INTO Records (C1, C3, CNP) VALUES (?, ?, ?)"),
                      {QDate(2024, 3, 14), QStringLiteral("001"), cnp(n)});
        t.commit();
    }
    void insertRange(int first, int last)
    {
        std::vector<int> numbers;
        for (int n = first; n <= last; ++n)
            numbers.push_back(n);
        insertRows(numbers);
    }
    static QString cnp(int n) { return QStringLiteral("%1").arg(n, 25, 10, QChar(u'0')); }

    qint64 rowCount()
    {
        return main.selectValue(QStringLiteral("SELECT count(*) FROM Records"))->toLongLong();
    }
    QString oldestCnp()
    {
        return main.selectValue(QStringLiteral("SELECT min(CNP) FROM Records"))->toString();
    }

    TestProgramFolder folder;
    Database main{QStringLiteral("CalvetraDatabase"), TestProgramFolder::key()};
};

TEST_F(PackTableTest, MonitorRows200TrimsAt301BackTo200OldestByRecordIdFirst)
{
    // Inserted newest half first, so that insertion order and record-id order differ.
    insertRange(151, 300);
    insertRange(1, 150);
    EXPECT_EQ(PackTable(main, 200), 0);
    EXPECT_EQ(rowCount(), 300);

    insertRows({301});
    EXPECT_EQ(PackTable(main, 200), 101);
    EXPECT_EQ(rowCount(), 200);
    EXPECT_EQ(oldestCnp(), cnp(102));
    EXPECT_FALSE(
        main.selectValue(QStringLiteral("SELECT 1 FROM Records WHERE CNP = ?"), {cnp(101)}));
}

TEST_F(PackTableTest, MonitorRows1TrimsAtThreeRowsNotAtTwo)
{
    insertRange(1, 2);
    EXPECT_EQ(PackTable(main, 1), 0);
    EXPECT_EQ(rowCount(), 2);
    insertRows({3});
    EXPECT_EQ(PackTable(main, 1), 2);
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(oldestCnp(), cnp(3));
}

TEST_F(PackTableTest, OneTrimDeletesAtMost1001RowsAndTheNextContinues)
{
    // "Monitor rows" lowered from 1000 to 10 with 1500 rows in the table.
    insertRange(1, 1500);
    EXPECT_EQ(PackTable(main, 10), 1001);
    EXPECT_EQ(rowCount(), 499);
    EXPECT_EQ(oldestCnp(), cnp(1002));
    EXPECT_EQ(PackTable(main, 10), 489);
    EXPECT_EQ(rowCount(), 10);
    EXPECT_EQ(oldestCnp(), cnp(1491));
}

TEST_F(PackTableTest, FailingDeletionRollsBackTheWholeTrim)
{
    insertRange(1, 301);
    // Deleting the 50th oldest row fails, half way through the trim.
    main.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON Records WHEN old.CNP = '") +
              cnp(50) + QStringLiteral("' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_EQ(PackTable(main, 200), 0);
    EXPECT_EQ(rowCount(), 301);
    EXPECT_EQ(oldestCnp(), cnp(1));

    // Once the cause is gone the next trim does the work; nothing was left half done.
    main.exec(QStringLiteral("DROP TRIGGER refuse"));
    EXPECT_EQ(PackTable(main, 200), 101);
}

TEST_F(PackTableTest, MissingTableOrClosedConnectionIsSwallowed)
{
    main.exec(QStringLiteral("DROP TABLE Records"));
    EXPECT_EQ(PackTable(main, 200), 0);
    main.close();
    EXPECT_EQ(PackTable(main, 200), 0);
}

} // namespace
