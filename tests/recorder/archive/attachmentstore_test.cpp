#include "tests/recorder/archive/archivefixture.h"

#include <QDirIterator>

namespace {

const QString kRecording = QStringLiteral("2024031409301512345678");
const QString kLine = QStringLiteral("001");

QByteArray wave(char fill, int size = 3000)
{
    return QByteArray("RIFF") + QByteArray(size, fill);
}

class AttachmentStoreTest : public ArchiveFixture
{
protected:
    // Every file below the records and temp folders: a lookup must never create one.
    QStringList allFiles() const
    {
        QStringList files;
        for (const QString& root : {recordsFolder(), tempFolder()}) {
            QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                files << it.next();
        }
        files.sort();
        return files;
    }
};

TEST_F(AttachmentStoreTest, RecordingOf14March2024IsReadFromItsLineArchiveOfThatDay)
{
    const auto archive = AttachmentStore::locate(paths, kRecording, kLine);
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->file,
              recordsFolder() +
                  QStringLiteral("Year_2024/March/Day_14/RECBox_001/Msg_20240314.dbe"));
    EXPECT_EQ(archive->table, QStringLiteral("Msg_20240314"));

    storeAttachment(QDate(2024, 3, 14), kLine, QStringLiteral("2024031409000011111111"), wave('a'));
    storeAttachment(QDate(2024, 3, 14), kLine, kRecording, wave('b'));
    clock.advanceMs(4321);
    const QString file = store.get_file(kRecording, kLine);
    EXPECT_EQ(file, tempFolder() + QStringLiteral("Temp_4321.wav"));
    EXPECT_EQ(readFile(file), wave('b'));
    EXPECT_FALSE(connections.log2.isOpen()) << "the day archive stayed open";
}

TEST_F(AttachmentStoreTest, WhatIsNotThereGivesAnEmptyResultAndCreatesNothing)
{
    storeAttachment(QDate(2024, 3, 14), kLine, kRecording, wave('b'));
    // A file of the day with another table in it.
    const auto other = paths.attachmentArchive(QDate(2024, 3, 15), kLine);
    DayArchive::openForWriting(connections.log1, other.file, QStringLiteral("Msg_20240316"),
                               ArchiveSchema::attachment());
    connections.log1.close();
    const QStringList before = allFiles();

    const std::vector<std::pair<QString, QString>> lookups = {
        {QString(), kLine},                                 // the row has no recording
        {QStringLiteral("2024031409301599999999"), kLine},  // no such row
        {kRecording, QStringLiteral("002")},                // no archive for that line
        {QStringLiteral("2024031309301512345678"), kLine},  // no archive for that day
        {QStringLiteral("2024031509301512345678"), kLine},  // archive without its table
        {QStringLiteral("2024133109301512345678"), kLine},  // no 13th month
        {QStringLiteral("20240314"), kLine},                // only the day (still not a row)
        {QStringLiteral("2024031"), kLine},                 // too short to name a day
        {QStringLiteral("2024-3-1409301512345678"), kLine}, // not digits
    };
    for (const auto& [IDr, IDm] : lookups) {
        SCOPED_TRACE(qPrintable(IDr + u' ' + IDm));
        EXPECT_EQ(store.get_file(IDr, IDm), QString());
        EXPECT_FALSE(store.save_file(IDr, IDm, tempFolder() + QStringLiteral("saved")));
        EXPECT_FALSE(connections.log2.isOpen());
    }
    EXPECT_EQ(allFiles(), before);
}

TEST_F(AttachmentStoreTest, TwoExtractionsInOneMillisecondShareTheNameAndTheSecondWins)
{
    const QString second = QStringLiteral("2024031409311500000000");
    storeAttachment(QDate(2024, 3, 14), kLine, kRecording, wave('b', 5000));
    storeAttachment(QDate(2024, 3, 14), kLine, second, wave('c', 100));
    const QString first = store.get_file(kRecording, kLine);
    EXPECT_EQ(store.get_file(second, kLine), first);
    EXPECT_EQ(readFile(first), wave('c', 100));
    clock.advanceMs(1);
    EXPECT_NE(store.get_file(kRecording, kLine), first);
}

TEST_F(AttachmentStoreTest, SaveFileAppendsWavAndReplacesAnExistingFile)
{
    storeAttachment(QDate(2024, 3, 14), kLine, kRecording, wave('b'));
    QDir().mkpath(tempFolder());
    const QString target = tempFolder() + QStringLiteral("Apel 14 martie.wav");
    writeFile(target + QStringLiteral(".wav"), "older content");

    EXPECT_TRUE(store.save_file(kRecording, kLine, target));
    EXPECT_EQ(readFile(target + QStringLiteral(".wav")), wave('b'));
    EXPECT_FALSE(QFile::exists(target)) << "the name given was used without the extension";

    // Not found: the file that is there stays as it was.
    EXPECT_FALSE(store.save_file(QStringLiteral("2024031400000000000000"), kLine, target));
    EXPECT_EQ(readFile(target + QStringLiteral(".wav")), wave('b'));
}

TEST_F(AttachmentStoreTest, RowStoredWithoutAudioGivesAnEmptyFile)
{
    storeAttachment(QDate(2024, 3, 14), kLine, kRecording, QByteArray());
    const QString file = store.get_file(kRecording, kLine);
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(QFileInfo(file).size(), 0);
}

TEST_F(AttachmentStoreTest, LineIdentifierWithSeparatorsStaysInsideTheRecordsFolder)
{
    const auto archive = AttachmentStore::locate(paths, kRecording, QStringLiteral("../../x"));
    ASSERT_TRUE(archive);
    EXPECT_TRUE(archive->file.startsWith(recordsFolder() +
                                         QStringLiteral("Year_2024/March/Day_14/RECBox_")));
    EXPECT_EQ(QFileInfo(archive->file).dir().dirName(), QStringLiteral("RECBox_.._.._x"));
}

} // namespace
