#include "shared/database.h"
#include "shared/settingsstore.h"
#include "tests/support/settingsfixture.h"
#include "tests/support/testprogramfolder.h"

#include <gtest/gtest.h>

namespace {

using SettingsStoreTest = SettingsFixture;

TEST_F(SettingsStoreTest, FirstCallOfAnyOperationCreatesParameters)
{
    ASSERT_FALSE(db.tableExists(QStringLiteral("Parameters")));
    EXPECT_EQ(s.GetParam_Integer(QStringLiteral("Delay"), 30), 30);
    EXPECT_TRUE(db.tableExists(QStringLiteral("Parameters")));
}

TEST_F(SettingsStoreTest, UpdateIgnoresCaseAndKeepsTheStoredName)
{
    ASSERT_TRUE(s.SetParam_Integer(QStringLiteral("Language"), 1));
    ASSERT_TRUE(s.SetParam_Integer(QStringLiteral("language"), 2));
    const auto rows = db.select(QStringLiteral("SELECT cxn, cx2 FROM Parameters"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("Language"));
    EXPECT_EQ(s.GetParam_Integer(QStringLiteral("LANGUAGE"), 0), 2);
}

TEST_F(SettingsStoreTest, AbsentNameGivesExactlyTheFallback)
{
    EXPECT_FALSE(s.Param_Exists(QStringLiteral("Monitor rows")));
    EXPECT_EQ(s.GetParam_String(QStringLiteral("x"), QStringLiteral("fallback")),
              QStringLiteral("fallback"));
    EXPECT_EQ(s.GetParam_Integer(QStringLiteral("x"), -17), -17);
    EXPECT_EQ(s.GetParam_Float(QStringLiteral("x"), 2.5), 2.5);
    EXPECT_TRUE(s.GetParam_Boolean(QStringLiteral("x"), true));
    const QDateTime when(QDate(2001, 2, 3), QTime(4, 5, 6));
    EXPECT_EQ(s.GetParam_DateTime(QStringLiteral("x"), when), when);
    EXPECT_EQ(s.GetParam_Date(QStringLiteral("x"), when.date()), when.date());
    EXPECT_EQ(s.GetParam_Time(QStringLiteral("x"), when.time()), when.time());
    EXPECT_EQ(s.GetParam_Memo(QStringLiteral("x"), QStringLiteral("m")), QStringLiteral("m"));
}

TEST_F(SettingsStoreTest, AnEmptyColumnOfAPresentRowReadsAsTheZeroValue)
{
    ASSERT_TRUE(s.SetParam_Integer(QStringLiteral("Record channel1"), 1));
    EXPECT_TRUE(s.Param_Exists(QStringLiteral("Record channel1")));
    // Stored as an integer: the boolean column is empty.
    EXPECT_FALSE(s.GetParam_Boolean(QStringLiteral("Record channel1"), true));
    EXPECT_EQ(s.GetParam_String(QStringLiteral("Record channel1"), QStringLiteral("d")), QString());
    EXPECT_EQ(s.GetParam_DateTime(QStringLiteral("Record channel1"), QDateTime::currentDateTime()),
              SettingsStore::zeroDateTime());
}

TEST_F(SettingsStoreTest, EveryTypeRoundTripsInItsOwnColumn)
{
    const QDateTime when(QDate(2026, 12, 18), QTime(23, 59, 58));
    EXPECT_TRUE(s.SetParam_String(QStringLiteral("Orvane IP address"), QStringLiteral("10.0.0.9")));
    EXPECT_TRUE(s.SetParam_Float(QStringLiteral("F"), 0.1));
    EXPECT_TRUE(s.SetParam_Boolean(QStringLiteral("Close in Tray"), true));
    EXPECT_TRUE(s.SetParam_Date(QStringLiteral("D"), when.date()));
    EXPECT_TRUE(s.SetParam_Time(QStringLiteral("T"), when.time()));
    EXPECT_TRUE(s.SetParam_DateTime(QStringLiteral("Last restart"), when));
    EXPECT_TRUE(s.SetParam_Memo(QStringLiteral("M"), QStringLiteral("ă\r\nî")));

    EXPECT_EQ(s.GetParam_String(QStringLiteral("Orvane IP address"), {}),
              QStringLiteral("10.0.0.9"));
    EXPECT_EQ(s.GetParam_Float(QStringLiteral("F"), 0), 0.1);
    EXPECT_TRUE(s.GetParam_Boolean(QStringLiteral("Close in Tray"), false));
    EXPECT_EQ(s.GetParam_Date(QStringLiteral("D"), {}), when.date());
    EXPECT_EQ(s.GetParam_Time(QStringLiteral("T"), {}), when.time());
    EXPECT_EQ(s.GetParam_DateTime(QStringLiteral("Last restart"), {}), when);
    EXPECT_EQ(s.GetParam_Memo(QStringLiteral("M"), {}), QStringLiteral("ă\r\nî"));
    // Administrators read the stored forms as plain text.
    EXPECT_EQ(
        db.selectValue(QStringLiteral("SELECT cx7 FROM Parameters WHERE cxn = 'Last restart'"))
            ->toString(),
        QStringLiteral("2026-12-18T23:59:58"));
}

TEST_F(SettingsStoreTest, NameFromOutsideCannotChangeTheQuery)
{
    const QString hostile = QStringLiteral("x' OR '1'='1");
    ASSERT_TRUE(s.SetParam_String(QStringLiteral("Other"), QStringLiteral("kept")));
    EXPECT_FALSE(s.Param_Exists(hostile));
    ASSERT_TRUE(s.SetParam_String(hostile, QStringLiteral("v")));
    EXPECT_EQ(s.GetParam_String(QStringLiteral("Other"), {}), QStringLiteral("kept"));
    EXPECT_EQ(s.GetParam_String(hostile, {}), QStringLiteral("v"));
}

TEST_F(SettingsStoreTest, FailingDatabaseGivesFallbacksAndFailedWrites)
{
    db.close();
    EXPECT_FALSE(s.Param_Exists(QStringLiteral("Language")));
    EXPECT_EQ(s.GetParam_Integer(QStringLiteral("Language"), 3), 3);
    EXPECT_FALSE(s.SetParam_Integer(QStringLiteral("Language"), 1));
}

} // namespace
