#include "recorder/archive/archivepaths.h"
#include "recorder/archive/archiveschema.h"
#include "recorder/archive/dayarchive.h"
#include "shared/database.h"
#include "tests/support/testprogramfolder.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(DayArchiveTest, WriterCreatesFolderFileAndTableReaderCreatesNothing)
{
    TestProgramFolder folder;
    const ArchivePaths paths(folder.path() + QStringLiteral("Records/"));
    const auto day = paths.callArchive(QDate(2024, 10, 31));
    Database log3(QStringLiteral("CalvetraLog3"), TestProgramFolder::key());
    EXPECT_FALSE(DayArchive::openForReading(log3, day.file, day.table));
    EXPECT_FALSE(QFile::exists(day.file));

    Database log1(QStringLiteral("CalvetraLog1"), TestProgramFolder::key());
    DayArchive::openForWriting(log1, day.file, day.table, ArchiveSchema::callRecord());
    EXPECT_TRUE(QFile::exists(day.file));
    log1.exec(QStringLiteral("INSERT INTO Rec_20241031 (C1, CNP) VALUES (?, ?)"),
              {QDate(2024, 10, 31), QStringLiteral("1")});

    // The same writer pointed at a second file and back again keeps both.
    const auto other = paths.attachmentArchive(QDate(2024, 10, 31), QStringLiteral("001"));
    DayArchive::openForWriting(log1, other.file, other.table, ArchiveSchema::attachment());
    EXPECT_EQ(log1.fileName(), other.file);
    DayArchive::openForWriting(log1, day.file, day.table, ArchiveSchema::callRecord());

    ASSERT_TRUE(DayArchive::openForReading(log3, day.file, day.table));
    EXPECT_EQ(log3.selectValue(QStringLiteral("SELECT count(*) FROM Rec_20241031"))->toInt(), 1);
    // A file without the table counts as having no rows.
    EXPECT_FALSE(DayArchive::openForReading(log3, day.file, QStringLiteral("Rec_20241101")));
    EXPECT_FALSE(log3.isOpen());
}

} // namespace
