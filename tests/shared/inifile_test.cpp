#include "shared/inifile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(IniFileTest, SettingAValueKeepsEverythingElseAsItWas)
{
    IniFile ini;
    ini.setText(QStringLiteral("; state of the lines\r\n[Channel 1]\r\nStart Date=2024-03-14\r\n"
                               "\r\n[Channel 2]\r\nStart Time = 10:00:00\r\n"));
    EXPECT_EQ(ini.value(QStringLiteral("channel 2"), QStringLiteral("START TIME")),
              QStringLiteral("10:00:00"));
    ini.setValue(QStringLiteral("Channel 1"), QStringLiteral("start date"),
                 QStringLiteral("2024-03-15"));
    ini.setValue(QStringLiteral("Channel 1"), QStringLiteral("Start Time"),
                 QStringLiteral("00:01:00"));
    ini.setValue(QStringLiteral("Channel 3"), QStringLiteral("Start Date"),
                 QStringLiteral("2024-03-16"));
    EXPECT_EQ(ini.text(),
              QStringLiteral("; state of the lines\r\n[Channel 1]\r\nStart Date=2024-03-15\r\n"
                             "Start Time=00:01:00\r\n\r\n[Channel 2]\r\nStart Time = 10:00:00\r\n"
                             "[Channel 3]\r\nStart Date=2024-03-16\r\n"));
    EXPECT_EQ(ini.sections(), (QStringList{QStringLiteral("Channel 1"), QStringLiteral("Channel 2"),
                                           QStringLiteral("Channel 3")}));
}

TEST(IniFileTest, KeysBeforeTheFirstSectionBelongToTheUnnamedSection)
{
    IniFile ini;
    ini.setText(QStringLiteral("A=1\n[S]\nA=2\n"));
    EXPECT_EQ(ini.value({}, QStringLiteral("a")), QStringLiteral("1"));
    ini.setValue({}, QStringLiteral("B"), QStringLiteral("3"));
    EXPECT_EQ(ini.text(), QStringLiteral("A=1\nB=3\n[S]\nA=2\n"));
    EXPECT_FALSE(ini.contains(QStringLiteral("S"), QStringLiteral("B")));
    EXPECT_EQ(ini.value(QStringLiteral("S"), QStringLiteral("B"), QStringLiteral("none")),
              QStringLiteral("none"));
}

TEST(IniFileTest, SaveReplacesTheFileWholeAndLoadReadsItBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Records.ini"));
    IniFile ini;
    ini.setValue(QStringLiteral("Channel 1"), QStringLiteral("Start Date"),
                 QStringLiteral("2024-03-14"));
    ASSERT_TRUE(ini.save(path));
    IniFile back;
    ASSERT_TRUE(back.load(path));
    EXPECT_EQ(back.value(QStringLiteral("Channel 1"), QStringLiteral("Start Date")),
              QStringLiteral("2024-03-14"));
    EXPECT_FALSE(back.load(dir.filePath(QStringLiteral("missing.ini"))));
    EXPECT_TRUE(back.sections().isEmpty());
    // No temporary file is left beside the target.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

} // namespace
