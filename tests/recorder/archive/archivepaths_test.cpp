#include "recorder/archive/archivepaths.h"

#include <gtest/gtest.h>

namespace {

TEST(ArchivePathsTest, DayFoldersUseTheRecordersMonthNames)
{
    const ArchivePaths paths(QStringLiteral("/p/Records/"));
    const struct
    {
        const char* date;
        const char* folder;
    } cases[] = {
        {"2024-10-31", "/p/Records/Year_2024/Octomber/Day_31/"},
        {"2024-11-09", "/p/Records/Year_2024/Noiember/Day_09/"},
        {"2024-03-14", "/p/Records/Year_2024/March/Day_14/"},
        {"2025-01-01", "/p/Records/Year_2025/January/Day_01/"},
        {"31.10.2024", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(paths.dirrecord(QString::fromLatin1(c.date)), QString::fromLatin1(c.folder))
            << c.date;
}

TEST(ArchivePathsTest, ArchiveFilesOfADayAndLine)
{
    const ArchivePaths paths(QStringLiteral("/p/Records/"));
    const QDate day(2024, 3, 14);
    const auto calls = paths.callArchive(day);
    EXPECT_EQ(calls.file, QStringLiteral("/p/Records/Year_2024/March/Day_14/Rec_20240314.dbe"));
    EXPECT_EQ(calls.table, QStringLiteral("Rec_20240314"));
    const auto audio = paths.attachmentArchive(day, QStringLiteral("001"));
    EXPECT_EQ(audio.file,
              QStringLiteral("/p/Records/Year_2024/March/Day_14/RECBox_001/Msg_20240314.dbe"));
    EXPECT_EQ(audio.table, QStringLiteral("Msg_20240314"));
}

TEST(ArchivePathsTest, LineIdentifierNamesOneFolderAndNeverLeavesTheDay)
{
    const ArchivePaths paths(QStringLiteral("/p/Records/"));
    EXPECT_EQ(paths.dirrecordfile(QStringLiteral("2024-03-14"), QStringLiteral("../../etc")),
              QStringLiteral("/p/Records/Year_2024/March/Day_14/RECBox_.._.._etc/"));
    EXPECT_EQ(paths.dirrecordfile(QStringLiteral("2024-03-14"), QStringLiteral("Channel 1")),
              QStringLiteral("/p/Records/Year_2024/March/Day_14/RECBox_Channel 1/"));
}

} // namespace
