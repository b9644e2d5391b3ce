#include "recorder/archive/attachmentreadahead.h"
#include "recorder/archive/attachmentreader.h"
#include "recorder/archive/attachmentscrub.h"
#include "recorder/archive/preparedfile.h"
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
    // Stores the audio of line kLine as the ingestion does: 16 KiB pages, the row replaced.
    void storeAsIngested(const QDate& day, const QString& IDr, const QByteArray& audio)
    {
        const auto archive = paths.attachmentArchive(day, kLine);
        DayArchive::openForWriting(connections.log1, archive.file, archive.table,
                                   ArchiveSchema::attachment(), Database::kLargePages);
        DayArchive::replaceRow(connections.log1, archive.table, QStringLiteral("C0"), IDr,
                               {QStringLiteral("C0"), QStringLiteral("C1")}, {IDr, audio});
        connections.log1.close();
    }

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

// Every kind of lookup read ahead, on several workers at once: each result is what the
// store's own read gives for it, in the order asked, and nothing is left behind.
TEST_F(AttachmentStoreTest, ReadAheadGivesWhatTheStoreReadsForEveryLookup)
{
    const QString second = QStringLiteral("2024031409311500000000");
    const QString silent = QStringLiteral("2024031409321500000000");
    const QString other = QStringLiteral("2024031509301512345678");
    storeAttachment(QDate(2024, 3, 14), kLine, kRecording, wave('b', 200000));
    storeAttachment(QDate(2024, 3, 14), kLine, second, wave('c', 100));
    storeAttachment(QDate(2024, 3, 14), kLine, silent, QByteArray());
    storeAttachment(QDate(2024, 3, 14), QStringLiteral("002"), kRecording, wave('d', 5000));
    storeAttachment(QDate(2024, 3, 15), kLine, other, wave('e', 70000));
    const QStringList before = allFiles();

    using Outcome = AttachmentRead::Outcome;
    const struct
    {
        const char* lookup;
        QString IDr;
        QString IDm;
        Outcome outcome;
    } cases[] = {
        {"a recording", kRecording, kLine, Outcome::Found},
        {"another line, same id", kRecording, QStringLiteral("002"), Outcome::Found},
        {"another day", other, kLine, Outcome::Found},
        {"the first archive again", second, kLine, Outcome::Found},
        {"a row stored without audio", silent, kLine, Outcome::Found},
        {"no such row", QStringLiteral("2024031409301599999999"), kLine, Outcome::NotFound},
        {"no archive for that line", kRecording, QStringLiteral("003"), Outcome::NotFound},
        {"no archive for that day", QStringLiteral("2024031309301512345678"), kLine,
         Outcome::NotFound},
        {"not a day", QStringLiteral("2024133109301512345678"), kLine, Outcome::NotFound},
        {"no recording", QString(), kLine, Outcome::NotFound},
    };
    const int count = int(std::size(cases));
    for (const int workers : {1, 3}) {
        SCOPED_TRACE(workers);
        const auto ahead = store.readAhead(workers, count);
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(ahead->request(i, cases[i].IDr, cases[i].IDm));
        EXPECT_FALSE(ahead->hasRoom());
        EXPECT_FALSE(ahead->request(count, kRecording, kLine)) << "over the limit";
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(cases[i].lookup);
            const AttachmentRead read = ahead->take(i);
            EXPECT_EQ(read.outcome, cases[i].outcome);
            const QString file = store.get_file(cases[i].IDr, cases[i].IDm);
            EXPECT_EQ(read.outcome == Outcome::Found, !file.isEmpty());
            EXPECT_EQ(read.audio, readFile(file));
            QFile::remove(file);
        }
        EXPECT_TRUE(ahead->hasRoom());
        EXPECT_EQ(ahead->take(0).outcome, Outcome::Failed) << "taken already";
    }
    EXPECT_EQ(allFiles(), before) << "a file created, or an archive's log left open";
}

TEST_F(AttachmentStoreTest, ADamagedArchiveFailsItsReadAndTheNextReadsGoOn)
{
    storeAttachment(QDate(2024, 3, 14), kLine, kRecording, wave('b', 200000));
    storeAttachment(QDate(2024, 3, 15), kLine, QStringLiteral("2024031509301512345678"),
                    wave('e', 200000));
    const auto damaged = paths.attachmentArchive(QDate(2024, 3, 15), kLine);
    damage(damaged.file, 4096);

    AttachmentReader reader(paths, TestProgramFolder::key(), QStringLiteral("ReaderTest"), 4);
    EXPECT_THROW(reader.read(QStringLiteral("2024031509301512345678"), kLine), DatabaseError);
    EXPECT_EQ(reader.openArchives(), 0) << "the damaged archive stayed open";
    EXPECT_EQ(reader.read(kRecording, kLine), wave('b', 200000));

    const auto ahead = store.readAhead(2, 4);
    ahead->request(7, QStringLiteral("2024031509301512345678"), kLine);
    ahead->request(8, kRecording, kLine);
    EXPECT_EQ(ahead->take(7).outcome, AttachmentRead::Outcome::Failed);
    const AttachmentRead read = ahead->take(8);
    EXPECT_EQ(read.outcome, AttachmentRead::Outcome::Found);
    EXPECT_EQ(read.audio, wave('b', 200000));
}

// An attachment archive as the ingestion writes it (16 KiB pages), whose damage lies in the
// audio of one recording: nothing but reading that audio meets it. The first read that does
// repairs the file, keeps the damaged one beside it, and the next recordings go into the
// repaired file.
TEST_F(AttachmentStoreTest, ADamagedArchiveIsRepairedAtTheFirstFailedReadAndTakesTheNextRows)
{
    const QDate day(2024, 3, 14);
    const auto archive = paths.attachmentArchive(day, kLine);
    const auto put = [&](const QString& IDr, const QByteArray& audio) {
        storeAsIngested(day, IDr, audio);
    };
    const QString first = QStringLiteral("2024031409000011111111");
    const QString second = QStringLiteral("2024031409100022222222");
    const QString third = QStringLiteral("2024031409200033333333");
    put(first, wave('a', 300000));
    put(second, wave('b', 300000));
    // The middle of the second recording's audio.
    damage(archive.file, 2000, 300000 + 150000);
    put(third, wave('c', 300000));
    ASSERT_EQ(siblings(archive.file), QStringList{QStringLiteral("Msg_20240314.dbe")})
        << "writing met nothing";

    EXPECT_EQ(store.get_file(second, kLine), QString());
    EXPECT_EQ(siblings(archive.file),
              (QStringList{QStringLiteral("Msg_20240314.dbe"),
                           QStringLiteral("Msg_20240314.dbe.damaged-20240314-100000")}));
    ASSERT_EQ(events.lines().size(), 1);
    EXPECT_TRUE(
        events.lines().front().contains(QStringLiteral("Database repaired: ") + archive.file))
        << qPrintable(events.lines().front());

    const QString fourth = QStringLiteral("2024031409300044444444");
    put(fourth, wave('d', 300000));
    for (const auto& [IDr, fill] :
         {std::pair{first, 'a'}, std::pair{third, 'c'}, std::pair{fourth, 'd'}}) {
        SCOPED_TRACE(qPrintable(IDr));
        EXPECT_EQ(readFile(store.get_file(IDr, kLine)), wave(fill, 300000));
    }
    Database check(QStringLiteral("check"), TestProgramFolder::key());
    check.open(archive.file, Database::OpenMode::ExistingOnly, Database::Sharing::Shared,
               Database::kLargePages);
    EXPECT_EQ(check.selectValue(QStringLiteral("PRAGMA quick_check"))->toString(),
              QStringLiteral("ok"));
    EXPECT_EQ(events.lines().size(), 1) << "repaired once";
}

// Nobody needs to play a recording for its archive's damage to be met: the day after, every
// recording the call archive names is read back, and the damaged archive is repaired then.
TEST_F(AttachmentStoreTest, TheDayAfterEveryRecordingIsReadBackAndADamagedArchiveRepaired)
{
    const QDate day(2024, 3, 14);
    const QString first = QStringLiteral("2024031409000011111111");
    const QString second = QStringLiteral("2024031409100022222222");
    storeAsIngested(day, first, wave('a', 300000));
    storeAsIngested(day, second, wave('b', 300000));
    const auto archive = paths.attachmentArchive(day, kLine);
    damage(archive.file, 2000, 300000 + 150000);
    const auto calls = paths.callArchive(day);
    DayArchive::openForWriting(connections.log1, calls.file, calls.table,
                               ArchiveSchema::callRecord());
    for (const QString& IDr : {first, second})
        connections.log1.exec(QStringLiteral("INSERT INTO Rec_20240314 (C9, C12, CNP) VALUES (?, "
                                             "?, ?)"),
                              {IDr, kLine, QString(IDr + QStringLiteral("000"))});
    connections.log1.close();

    AttachmentScrub scrub(clock, paths, TestProgramFolder::key(), store);
    scrub.TMScrubTimer();
    EXPECT_EQ(scrub.planned(), 0) << "the day before the 14th has no call archive";
    clock.set(QDateTime(QDate(2024, 3, 15), QTime(0, 1)));
    scrub.TMScrubTimer();
    EXPECT_EQ(scrub.planned(), 2);
    while (scrub.TMScrubStepTimer()) {
    }
    EXPECT_EQ(siblings(archive.file),
              (QStringList{QStringLiteral("Msg_20240314.dbe"),
                           QStringLiteral("Msg_20240314.dbe.damaged-20240315-000100")}));
    ASSERT_EQ(events.lines().size(), 1);
    EXPECT_TRUE(
        events.lines().front().contains(QStringLiteral("Database repaired: ") + archive.file));
    EXPECT_EQ(readFile(store.get_file(first, kLine)), wave('a', 300000));
    scrub.TMScrubTimer();
    EXPECT_EQ(scrub.planned(), 0) << "once a day";
}

TEST_F(AttachmentStoreTest, AReaderKeepsOnlyItsLimitOfArchivesOpen)
{
    for (int day = 14; day <= 16; ++day)
        storeAttachment(QDate(2024, 3, day), kLine, QStringLiteral("202403%1093015123456").arg(day),
                        wave(char('a' + day)));
    AttachmentReader reader(paths, TestProgramFolder::key(), QStringLiteral("ReaderTest"), 2);
    for (const int day : {14, 14, 15, 16, 14}) {
        SCOPED_TRACE(day);
        EXPECT_EQ(reader.read(QStringLiteral("202403%1093015123456").arg(day), kLine),
                  wave(char('a' + day)));
        EXPECT_LE(reader.openArchives(), 2);
    }
    EXPECT_EQ(reader.openArchives(), 2);
}

// Clearing (a stop of the export) while reads are queued and in progress: nothing of them is
// handed out afterwards, the same tickets can be asked again, and destroying the read-ahead
// with requests outstanding returns.
TEST_F(AttachmentStoreTest, ClearingDropsEveryOutstandingRead)
{
    for (char c = 'a'; c < 'h'; ++c)
        storeAttachment(QDate(2024, 3, 14), kLine,
                        QStringLiteral("202403140930151234567") + QChar::fromLatin1(c),
                        wave(c, 300000));
    const auto ahead = store.readAhead(2, 6);
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(ahead->request(
            i, QStringLiteral("202403140930151234567") + QChar::fromLatin1(char('a' + i)), kLine));
    ahead->clear();
    EXPECT_TRUE(ahead->hasRoom());
    EXPECT_FALSE(ahead->requested(0));
    EXPECT_EQ(ahead->take(0).outcome, AttachmentRead::Outcome::Failed);
    // The same tickets for other recordings: their own results, never those dropped.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(ahead->request(
            i, QStringLiteral("202403140930151234567") + QChar::fromLatin1(char('g' - i)), kLine));
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ahead->take(i).audio, wave(char('g' - i), 300000));
    }
    for (int i = 0; i < 6; ++i)
        ahead->request(i, kRecording, kLine);
}

// With a write folder each recording found is handed over as a temporary file holding its
// bytes; what is dropped or never taken leaves no file, and a folder that cannot be written
// gives NotWritten.
TEST_F(AttachmentStoreTest, ReadAheadIntoAFolderHandsOverFilesAndRemovesTheDroppedOnes)
{
    const QString second = QStringLiteral("2024031409311500000000");
    storeAttachment(QDate(2024, 3, 14), kLine, kRecording, wave('b', 200000));
    storeAttachment(QDate(2024, 3, 14), kLine, second, wave('c', 100000));
    const QString target = tempFolder() + QStringLiteral("export/");
    QDir().mkpath(target);
    QString handedOver;
    {
        const auto ahead = store.readAhead(2, 8, target);
        ahead->request(0, kRecording, kLine, QStringLiteral("first.wav"));
        ahead->request(1, QStringLiteral("2024031409301599999999"), kLine, QStringLiteral("x"));
        for (int i = 2; i < 8; ++i)
            ahead->request(i, second, kLine, QStringLiteral("dropped.wav"));
        const AttachmentRead first = ahead->take(0);
        ASSERT_EQ(first.outcome, AttachmentRead::Outcome::Found);
        EXPECT_TRUE(first.audio.isEmpty());
        EXPECT_TRUE(QFileInfo(first.file).fileName().startsWith(QStringLiteral("first.wav.tmp-")));
        EXPECT_EQ(readFile(first.file), wave('b', 200000));
        handedOver = first.file;
        EXPECT_EQ(ahead->take(1).outcome, AttachmentRead::Outcome::NotFound);
        const AttachmentRead third = ahead->take(2);
        ahead->clear(); // 3 ... 7, done or not
        ahead->request(3, second, kLine, QStringLiteral("dropped.wav"));
        PreparedFile::discard(third.file);
    } // 3 again, never taken
    EXPECT_EQ(QDir(target).entryList(QDir::Files), QStringList{QFileInfo(handedOver).fileName()});

    const auto unwritable = store.readAhead(1, 1, target + QStringLiteral("missing/"));
    unwritable->request(0, kRecording, kLine, QStringLiteral("first.wav"));
    EXPECT_EQ(unwritable->take(0).outcome, AttachmentRead::Outcome::NotWritten);
}

} // namespace
