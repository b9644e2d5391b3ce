#include "recorder/archive/archivepaths.h"
#include "recorder/archive/archiveschema.h"
#include "recorder/archive/dayarchive.h"
#include "shared/database.h"
#include "tests/support/testprogramfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <gtest/gtest.h>
#include <map>
#include <vector>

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

// What a file holds of its table: every row with its rowid, the columns, and the schema.
struct FileContents
{
    std::vector<QVariantList> rows;
    std::vector<QVariantList> columns;
    std::vector<QVariantList> schema;
};

FileContents contentsOf(const QString& file, const QString& table)
{
    Database db(QStringLiteral("check"), TestProgramFolder::key());
    db.open(file, Database::OpenMode::ExistingOnly);
    return {db.select(QStringLiteral("SELECT rowid, * FROM ") + quoteIdentifier(table) +
                      QStringLiteral(" ORDER BY rowid")),
            db.select(QStringLiteral("PRAGMA table_info(") + quoteIdentifier(table) + u')'),
            db.select(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master "
                                     "ORDER BY name"))};
}

// The indexes of `table` in `file`: name, then its columns in order.
std::map<QString, QStringList> indexesOf(const QString& file, const QString& table)
{
    Database db(QStringLiteral("check"), TestProgramFolder::key());
    db.open(file, Database::OpenMode::ExistingOnly);
    std::map<QString, QStringList> out;
    for (const QVariantList& index :
         db.select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                  "tbl_name = ?"),
                   {table})) {
        const QString name = index.value(0).toString();
        QStringList& columns = out[name];
        for (const QVariantList& column :
             db.select(QStringLiteral("PRAGMA index_info(") + quoteIdentifier(name) + u')'))
            columns << column.value(2).toString();
    }
    return out;
}

TEST(DayArchiveTest, AnOldDayArchiveGetsItsIndexesAtItsFirstWriteWithItsRowsUnchanged)
{
    TestProgramFolder folder;
    const ArchivePaths paths(folder.path() + QStringLiteral("Records/"));
    const auto calls = paths.callArchive(QDate(2024, 3, 14));
    const auto audio = paths.attachmentArchive(QDate(2024, 3, 14), QStringLiteral("105"));
    // Files as the recorder made them before the indexes: the tables alone, with rows.
    {
        QDir().mkpath(QFileInfo(calls.file).absolutePath());
        QDir().mkpath(QFileInfo(audio.file).absolutePath());
        Database db(QStringLiteral("old"), TestProgramFolder::key());
        db.open(calls.file, Database::OpenMode::CreateIfMissing);
        db.createTable(calls.table, ArchiveSchema::callRecord());
        for (int i = 0; i < 300; ++i)
            db.exec(QStringLiteral("INSERT INTO ") + calls.table +
                        QStringLiteral(" (C1, C2, C3, C4, C5, C9, C10, C11, CNP) VALUES "
                                       "('2024-03-14', ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {QTime(0, 0).addSecs(i * 97 % 86400), QString::number(100 + i % 7),
                     i % 3 ? QVariant(QStringLiteral("07%1").arg(i)) : QVariant(),
                     QStringLiteral("T%1").arg(i % 2), QStringLiteral("R%1").arg(i / 2),
                     QString::number(i % 9), i % 2 == 0, QStringLiteral("K%1").arg(i % 250)});
        db.close();
        db.open(audio.file, Database::OpenMode::CreateIfMissing, Database::Sharing::Shared,
                Database::kLargePages);
        db.createTable(audio.table, ArchiveSchema::attachment());
        db.exec(QStringLiteral("INSERT INTO ") + audio.table +
                QStringLiteral(" (C0, C1) VALUES ('R1', x'52494646')"));
    }
    const FileContents callsBefore = contentsOf(calls.file, calls.table);
    const FileContents audioBefore = contentsOf(audio.file, audio.table);
    ASSERT_TRUE(indexesOf(calls.file, calls.table).empty());

    Database log1(QStringLiteral("CalvetraLog1"), TestProgramFolder::key());
    DayArchive::openForWriting(log1, calls.file, calls.table, ArchiveSchema::callRecord());
    DayArchive::openForWriting(log1, audio.file, audio.table, ArchiveSchema::attachment(),
                               Database::kLargePages);
    log1.close();
    const std::map<QString, QStringList> expected = {
        {QStringLiteral("Rec_20240314_C2"), {QStringLiteral("C2")}},
        {QStringLiteral("Rec_20240314_C3_C2"), {QStringLiteral("C3"), QStringLiteral("C2")}},
        {QStringLiteral("Rec_20240314_C5_C2"), {QStringLiteral("C5"), QStringLiteral("C2")}},
        {QStringLiteral("Rec_20240314_C9"), {QStringLiteral("C9")}},
        {QStringLiteral("Rec_20240314_CNP"), {QStringLiteral("CNP")}},
    };
    EXPECT_EQ(indexesOf(calls.file, calls.table), expected);
    EXPECT_EQ(indexesOf(audio.file, audio.table),
              (std::map<QString, QStringList>{
                  {QStringLiteral("Msg_20240314_C0"), {QStringLiteral("C0")}}}));
    const FileContents callsAfter = contentsOf(calls.file, calls.table);
    EXPECT_EQ(callsAfter.rows, callsBefore.rows);
    EXPECT_EQ(callsAfter.columns, callsBefore.columns);
    EXPECT_EQ(contentsOf(audio.file, audio.table).rows, audioBefore.rows);

    // Opened again, and by a reader, nothing changes: the indexes are made once.
    DayArchive::openForWriting(log1, calls.file, calls.table, ArchiveSchema::callRecord());
    log1.close();
    Database log3(QStringLiteral("CalvetraLog3"), TestProgramFolder::key());
    ASSERT_TRUE(DayArchive::openForReading(log3, calls.file, calls.table));
    log3.close();
    EXPECT_EQ(contentsOf(calls.file, calls.table).schema, callsAfter.schema);
}

} // namespace
