// Message files that are short, unparsable, oversized or that name files they should not.
#include "recorder/archive/archiveschema.h"
#include "tests/recorder/archive/ingestionfixture.h"

namespace {

QByteArray messageLines(const QStringList& lines)
{
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

using IngestionInputTest = IngestionTest;

TEST_F(IngestionInputTest, MessageFilesThatParseBadlyStillGiveTheirRows)
{
    struct Case
    {
        const char* name;
        QStringList lines;
        QDate storedDate;
        QString storedTime;
        bool withAudio;
    };
    const Case cases[] = {
        {"a date that is no date is stored as today",
         {QStringLiteral("14.03.2024"), QStringLiteral("10:00:05"), QStringLiteral("001"),
          QStringLiteral("00:00:12"), QStringLiteral("0"), QStringLiteral("001"),
          QStringLiteral("A1_1.wav"), QString()},
         QDate(2024, 3, 20),
         QStringLiteral("10:00:05"),
         true},
        {"a time that is no time is stored as now, on the file's day",
         {QStringLiteral("2024-03-14"), QStringLiteral("25:61"), QStringLiteral("001"),
          QStringLiteral("00:00:12"), QStringLiteral("0"), QStringLiteral("001"),
          QStringLiteral("A1_2.wav"), QString()},
         QDate(2024, 3, 14),
         QStringLiteral("09:30:00"),
         true},
        {"a short file gives a row without audio",
         {QStringLiteral("2024-03-14"), QStringLiteral("10:00:05"), QStringLiteral("001")},
         QDate(2024, 3, 14),
         QStringLiteral("10:00:05"),
         false},
        {"a single line of text gives a row of today without audio",
         {QStringLiteral("garbage")},
         QDate(2024, 3, 20),
         QStringLiteral("09:30:00"),
         false},
    };
    clock.set(QDateTime(QDate(2024, 3, 20), QTime(9, 30, 0)));
    int code = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core.connections().main.exec(QStringLiteral("DELETE FROM \"Records\""));
        QDir(core.folders().RecordsFolder).removeRecursively();
        const QString name = QStringLiteral("M1_%1.msg").arg(++code);
        dropFile(QStringLiteral("A1_%1.wav").arg(code), lineWaveImage("RIFF-audio"));
        dropFile(name, messageLines(c.lines));
        ASSERT_EQ(archive->ingestion().Adaugamesaj(name), RecordingIngestion::Outcome::Stored);

        const auto live = liveRows();
        ASSERT_EQ(live.size(), 1u);
        EXPECT_EQ(live[0][0].toString(), FormatDT::date(c.storedDate));
        EXPECT_EQ(live[0][1].toString(), c.storedTime);
        // The recording id names the day and time that were stored, and the archives are those
        // of that day, so that the audio is found by its id.
        const QString recordingId = live[0][8].toString();
        EXPECT_TRUE(recordingId.startsWith(FormatDT::compactDate(c.storedDate) +
                                           QString(c.storedTime).remove(u':')))
            << qPrintable(recordingId);
        EXPECT_EQ(dayRows(c.storedDate).size(), 1u);
        const auto audio = core.paths().attachmentArchive(c.storedDate, live[0][2].toString());
        Database db(QStringLiteral("check"), TestProgramFolder::key());
        ASSERT_TRUE(DayArchive::openForReading(db, audio.file, audio.table));
        const auto stored = db.selectValue(QStringLiteral("SELECT C1 FROM ") + audio.table +
                                               QStringLiteral(" WHERE C0 = ?"),
                                           {recordingId});
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->isNull(), !c.withAudio);
        db.close();
        ASSERT_TRUE(QFile::remove(core.folders().MessagesFolder + name));
    }
}

TEST_F(IngestionInputTest, ARetryOfAnUndatedRecordingKeepsTheDayOfItsFirstTry)
{
    clock.set(QDateTime(QDate(2024, 3, 14), QTime(23, 59, 50)));
    const QString blocker = core.folders().RecordsFolder + QStringLiteral("Year_2024");
    QDir().mkpath(core.folders().RecordsFolder);
    dropFile(QStringLiteral("A1_1.wav"), lineWaveImage("RIFF-audio"));
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    dropFile(QStringLiteral("M1_1.msg"),
             messageLines({QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("001"),
                           QStringLiteral("00:00:12"), QStringLiteral("0"), QStringLiteral("001"),
                           QStringLiteral("A1_1.wav"), QString()}));
    ASSERT_EQ(archive->ingestion().Adaugamesaj(QStringLiteral("M1_1.msg")),
              RecordingIngestion::Outcome::Failed);
    ASSERT_TRUE(QFile::remove(blocker));
    clock.set(QDateTime(QDate(2024, 3, 15), QTime(0, 1, 0)));
    ASSERT_EQ(archive->ingestion().Adaugamesaj(QStringLiteral("M1_1.msg")),
              RecordingIngestion::Outcome::Stored);
    const auto day = dayRows(QDate(2024, 3, 14));
    ASSERT_EQ(day.size(), 1u);
    EXPECT_TRUE(day[0][1].toString().startsWith(QStringLiteral("20240314235950")));
    EXPECT_TRUE(dayRows(QDate(2024, 3, 15)).empty());
    EXPECT_EQ(liveRows().size(), 1u);
}

TEST_F(IngestionInputTest, WhatCanNeverBeStoredIsSetAsideWithItsAudioOnce)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    const QString good =
        QStringLiteral("2024-03-14\r\n10:00:05\r\n001\r\n00:00:12\r\n0\r\n001\r\n");
    const Case cases[] = {
        {"an empty file", QByteArray()},
        {"only line breaks", QByteArray("\r\n\r\n\r\n")},
        {"binary bytes", QByteArray("2024-03-14\0\1\2", 13)},
        {"a line identifier of 10 MB",
         "2024-03-14\r\n10:00:05\r\n" + QByteArray(10 * 1024 * 1024, 'x') + "\r\n"},
        {"a file past its bound", (good + QStringLiteral("A1_%1.wav\r\n")).toUtf8() +
                                      QByteArray(RecordingIngestion::kMaxMessageFileBytes, ' ')},
    };
    int code = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++code;
        const QString name = QStringLiteral("M1_%1.msg").arg(code);
        const QString audio = QStringLiteral("A1_%1.wav").arg(code);
        dropFile(audio, lineWaveImage("RIFF-audio"));
        dropFile(name, QByteArray(c.bytes).replace("%1", QByteArray::number(code)));
        const auto eventsBefore = core.events().lines().size();
        ASSERT_EQ(archive->ingestion().Adaugamesaj(name), RecordingIngestion::Outcome::Unreadable);
        const QStringList files = dropFolder();
        EXPECT_TRUE(rejectedFiles().contains(name));
        EXPECT_TRUE(rejectedFiles().contains(audio));
        EXPECT_FALSE(files.contains(name));
        EXPECT_FALSE(files.contains(audio));
        ASSERT_EQ(core.events().lines().size(), eventsBefore + 1);
        EXPECT_TRUE(core.events().lines().last().contains(name));
    }
    EXPECT_TRUE(liveRows().empty());
}

TEST_F(IngestionInputTest, ColumnsKeepTheirSizesWhateverTheFileHolds)
{
    const QString longText = QString(306, u'7');
    dropFile(QStringLiteral("M1_1.msg"),
             messageLines({QStringLiteral("2024-03-14"), QStringLiteral("10:00:05"), longText,
                           longText, QStringLiteral("8"), longText, QString(), longText}));
    ASSERT_EQ(archive->ingestion().Adaugamesaj(QStringLiteral("M1_1.msg")),
              RecordingIngestion::Outcome::Stored);
    const auto live = liveRows();
    ASSERT_EQ(live.size(), 1u);
    const QStringList columns = CallRecordRow::columns();
    for (const FieldDef& field : ArchiveSchema::callRecord()) {
        if (field.type != FieldType::WideText)
            continue;
        SCOPED_TRACE(field.name.toStdString());
        EXPECT_LE(live[0][columns.indexOf(field.name)].toString().size(), field.size);
    }
    EXPECT_EQ(live[0][2].toString(), QString(15, u'7'));
    EXPECT_EQ(live[0][11].toString(), QString(10, u'7'));
}

TEST_F(IngestionInputTest, Line7NamesOnlyAnAudioFileNoOtherHandOffNames)
{
    // A hand-off waiting in the drop folder, and a settings file beside it.
    const QString pending =
        handOff(QStringLiteral("9"), QStringLiteral("001"), 0, lineWaveImage("pending-audio"));
    const QString pendingAudio = LineFiles::audioFileName(1, QStringLiteral("9"));
    dropFile(QStringLiteral("Aside.txt"), "not audio");
    dropFile(QStringLiteral("A_free.wav"), lineWaveImage("free-audio"));

    struct Case
    {
        const char* name;
        QString line7;
        QByteArray storedAudio; // empty: stored without audio
    };
    const Case cases[] = {
        {"another pending pair's audio", pendingAudio, {}},
        {"a file that is no audio file", QStringLiteral("Aside.txt"), {}},
        {"a path out of the drop folder", QStringLiteral("../Data/MainDatabase.dbe"), {}},
        {"an audio file no message file names", QStringLiteral("A_free.wav"),
         lineWaveImage("free-audio")},
    };
    int code = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core.connections().main.exec(QStringLiteral("DELETE FROM \"Records\""));
        const QString name = QStringLiteral("M7_%1.msg").arg(++code);
        dropFile(name,
                 messageLines({QStringLiteral("2024-03-14"), QStringLiteral("10:00:05"),
                               QStringLiteral("001"), QStringLiteral("00:00:12"),
                               QStringLiteral("0"), QStringLiteral("001"), c.line7, QString()}));
        ASSERT_EQ(archive->ingestion().Adaugamesaj(name), RecordingIngestion::Outcome::Stored);
        const QString recordingId = liveRows().at(0)[8].toString();
        QByteArray stored;
        for (const QVariantList& row : attachments(QStringLiteral("001"))) {
            if (row[0].toString() == recordingId)
                stored = row[1].toByteArray();
        }
        EXPECT_EQ(stored, c.storedAudio);
        ASSERT_TRUE(QFile::remove(core.folders().MessagesFolder + name));
    }
    EXPECT_TRUE(dropFolder().contains(pendingAudio)) << "the pending pair keeps its audio";
    EXPECT_TRUE(dropFolder().contains(QStringLiteral("Aside.txt")));
    EXPECT_TRUE(QFile::exists(folder.path() + QStringLiteral("Data/MainDatabase.dbe")));
    ASSERT_EQ(archive->ingestion().Adaugamesaj(pending), RecordingIngestion::Outcome::Stored);
    EXPECT_FALSE(dropFolder().contains(pendingAudio));
}

TEST_F(IngestionInputTest, TheWriterKeepsColumnSizesForCallsAndMergesToo)
{
    const QString longText = QString(306, u'9');
    CallRecordRow row;
    row.c1 = QDate(2024, 3, 14);
    row.c2 = QTime(10, 0, 0);
    row.c3 = row.c4 = row.c5 = row.c6 = row.c8 = row.c10 = longText;
    row.c9 = QStringLiteral("R1");
    row.cnp = QStringLiteral("2024031410000000011111111");
    writer->putLive(row);
    writer->putInDayArchive(row.c1, row);
    const QString merge = QStringLiteral("SET C4 = ?, C12 = ? WHERE C9 = ?");
    writer->updateLive(merge, {longText, longText, QStringLiteral("R1")});
    writer->updateDayArchive(row.c1, merge, {{longText, longText, QStringLiteral("R1")}});
    writer->finish();

    const auto day = core.paths().callArchive(row.c1);
    Database log(QStringLiteral("check"), TestProgramFolder::key());
    ASSERT_TRUE(DayArchive::openForReading(log, day.file, day.table));
    for (Database* db : {&core.connections().main, &log}) {
        const QString table = db == &log ? day.table : QStringLiteral("\"Records\"");
        SCOPED_TRACE(table.toStdString());
        for (const FieldDef& field : ArchiveSchema::callRecord()) {
            if (field.type != FieldType::WideText)
                continue;
            SCOPED_TRACE(field.name.toStdString());
            const auto longest = db->selectValue(QStringLiteral("SELECT max(length(") + field.name +
                                                 QStringLiteral(")) FROM ") + table);
            ASSERT_TRUE(longest);
            EXPECT_LE(longest->toInt(), field.size);
        }
    }
}

} // namespace
