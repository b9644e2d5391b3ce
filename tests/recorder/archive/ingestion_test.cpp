#include "tests/recorder/archive/ingestionfixture.h"

namespace {

TEST_F(IngestionTest, RecorderLineRecordingGetsARowOfItsOwnAndItsAudio)
{
    const QString msg = handOff(QStringLiteral("1"), QStringLiteral("001"), 2);
    ASSERT_EQ(archive->ingestion().Adaugamesaj(msg), RecordingIngestion::Outcome::Stored);

    const auto rows = liveRows();
    ASSERT_EQ(rows.size(), 1u);
    const QVariantList& r = rows[0];
    EXPECT_EQ(r[0].toString(), QStringLiteral("2024-03-14"));
    EXPECT_EQ(r[1].toString(), QStringLiteral("10:00:05"));
    EXPECT_EQ(r[2].toString(), QStringLiteral("001"));
    EXPECT_EQ(r[3].toString(), QStringLiteral("Inregistrator 10m"));
    EXPECT_EQ(r[6].toString(), QStringLiteral("00:00:12"));
    EXPECT_EQ(r[7].toString(), QStringLiteral("Mesaj"));
    EXPECT_EQ(r[9].toString(), QStringLiteral("0"));
    EXPECT_EQ(r[10].toInt(), 0);
    EXPECT_EQ(r[11].toString(), QStringLiteral("001"));
    const QString recordingId = r[8].toString();
    EXPECT_EQ(recordingId.size(), 22);
    EXPECT_TRUE(recordingId.startsWith(QStringLiteral("20240314100005")));

    const auto day = dayRows();
    ASSERT_EQ(day.size(), 1u);
    EXPECT_EQ(day[0][2], r[12]) << "the same record id in the day archive";
    const auto audio = attachments(QStringLiteral("001"));
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(audio[0][0].toString(), recordingId);
    EXPECT_EQ(audio[0][1].toByteArray(), lineWaveImage("line-audio-bytes"));
    // The audio file is gone; the pump deletes the message file after a stored outcome.
    EXPECT_EQ(dropFolder(), QStringList{msg});
}

TEST_F(IngestionTest, TrunkLineRecordingWithoutACallNamesItsTrunk)
{
    const QString msg = handOff(QStringLiteral("2"), QStringLiteral("T05"), 8);
    ASSERT_EQ(archive->ingestion().Adaugamesaj(msg), RecordingIngestion::Outcome::Stored);
    const auto r = liveRows().at(0);
    EXPECT_EQ(r[2].toString(), QStringLiteral("T05"));
    EXPECT_EQ(r[4].toString(), QStringLiteral("T05"));
    EXPECT_EQ(r[9].toString(), QStringLiteral("8"));
    EXPECT_EQ(r[10].toInt(), 1);
}

TEST_F(IngestionTest, AMatchedCallTakesTheRecordingAndKeepsItsCallValues)
{
    // A call row of extension 105, stored by the call intake.
    Database& main = core.connections().main;
    const QString callRow =
        QStringLiteral("INSERT INTO %1 (C1, C2, C3, C4, C5, C6, C8, C10, C11, CNP) VALUES "
                       "('2024-03-14', '10:00:20', '105', '0744111222', 'T1', '00:01:05', "
                       "'Intrare', '1', 1, 'CALL1')");
    main.exec(callRow.arg(QStringLiteral("\"Records\"")));
    const auto dayFile = core.paths().callArchive(QDate(2024, 3, 14));
    Database log(QStringLiteral("setup"), TestProgramFolder::key());
    DayArchive::openForWriting(log, dayFile.file, dayFile.table, ArchiveSchema::callRecord());
    log.exec(callRow.arg(dayFile.table));
    log.close();

    matcher.answer = [](const QString& p3) {
        return CallMatch{p3 == u"105" ? QStringLiteral("CALL1") : QString(), std::nullopt};
    };
    const QString msg = handOff(QStringLiteral("3"), QStringLiteral("105"), 7);
    ASSERT_EQ(archive->ingestion().Adaugamesaj(msg), RecordingIngestion::Outcome::Stored);

    const auto rows = liveRows();
    ASSERT_EQ(rows.size(), 1u);
    const QVariantList& r = rows[0];
    EXPECT_EQ(r[1].toString(), QStringLiteral("10:00:05")) << "the recording's start";
    EXPECT_EQ(r[3].toString(), QStringLiteral("0744111222"));
    EXPECT_EQ(r[5].toString(), QStringLiteral("00:01:05"));
    EXPECT_EQ(r[6].toString(), QStringLiteral("00:00:12"));
    EXPECT_EQ(r[7].toString(), QStringLiteral("Intrare"));
    EXPECT_EQ(r[9].toString(), QStringLiteral("1"));
    EXPECT_EQ(r[11].toString(), QStringLiteral("105"));
    EXPECT_EQ(r[8].toString().size(), 22);
    const auto day = dayRows();
    ASSERT_EQ(day.size(), 1u);
    EXPECT_EQ(day[0][1], r[8]);
}

TEST_F(IngestionTest, LiveTableIsTrimmedAt301RowsNotAt300)
{
    core.config().monitorRows = 200;
    Database& main = core.connections().main;
    {
        Transaction t(main);
        for (int i = 0; i < 299; ++i)
            main.exec(QStringLiteral("INSERT INTO \"Records\" (CNP) VALUES (?)"),
                      {QStringLiteral("1%1").arg(i, 24, 10, QChar(u'0'))});
        t.commit();
    }
    const auto count = [&] {
        return main.selectValue(QStringLiteral("SELECT count(*) FROM \"Records\""))->toInt();
    };
    ASSERT_EQ(
        archive->ingestion().Adaugamesaj(handOff(QStringLiteral("4"), QStringLiteral("001"), 0)),
        RecordingIngestion::Outcome::Stored);
    EXPECT_EQ(count(), 300);
    clock.advanceMs(5);
    ASSERT_EQ(
        archive->ingestion().Adaugamesaj(handOff(QStringLiteral("5"), QStringLiteral("001"), 0)),
        RecordingIngestion::Outcome::Stored);
    EXPECT_EQ(count(), 200);
}

TEST_F(IngestionTest, PumpDropsAStaleEntryAndFindsAHandPlacedFile)
{
    QueuePump& pump = archive->pump();
    pump.enable();
    queues.queueRecording(QStringLiteral("M1_gone.msg"));
    pump.TMVerificaTimer();
    EXPECT_EQ(pump.period(), QueuePump::kStalePeriodMs);
    EXPECT_FALSE(queues.hasRecordings());

    pump.TMVerificaTimer();
    EXPECT_EQ(pump.period(), QueuePump::kIdlePeriodMs) << "nothing in the drop folder";

    const QString first = handOff(QStringLiteral("6"), QStringLiteral("001"), 0);
    const QString second = handOff(QStringLiteral("7"), QStringLiteral("001"), 0);
    pump.TMVerificaTimer();
    EXPECT_EQ(pump.period(), QueuePump::kBusyPeriodMs) << "a further file waits";
    EXPECT_EQ(dropFolder(),
              (QStringList{LineFiles::audioFileName(1, QStringLiteral("7")), second}));
    pump.TMVerificaTimer();
    EXPECT_EQ(pump.period(), QueuePump::kIdlePeriodMs);
    EXPECT_TRUE(dropFolder().isEmpty());
    EXPECT_EQ(liveRows().size(), 2u);
    Q_UNUSED(first);
}

TEST_F(IngestionTest, ARecordingThatCannotBeStoredStaysAndIsStoredOnceLater)
{
    // The year folder of the day archive cannot be made: a file stands in its place.
    const QString year = core.folders().RecordsFolder + QStringLiteral("Year_2024");
    QDir().mkpath(core.folders().RecordsFolder);
    QFile blocker(year);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QueuePump& pump = archive->pump();
    pump.enable();
    const QString msg = handOff(QStringLiteral("8"), QStringLiteral("001"), 0);
    queues.queueRecording(msg);
    pump.TMVerificaTimer();
    EXPECT_EQ(dropFolder().size(), 2) << "both files stay";
    pump.TMVerificaTimer();
    EXPECT_EQ(dropFolder().size(), 2) << "not retried before its time";

    ASSERT_TRUE(QFile::remove(year));
    clock.advanceMs(QueuePump::kRetryAfterMs);
    pump.TMVerificaTimer();
    EXPECT_TRUE(dropFolder().isEmpty());
    EXPECT_EQ(liveRows().size(), 1u) << "the row of the first try was replaced, not doubled";
    EXPECT_EQ(dayRows().size(), 1u);
    EXPECT_EQ(attachments(QStringLiteral("001")).size(), 1u);
}

TEST_F(IngestionTest, AMessageFileThatCanNeverBeStoredIsMovedAsideWithAnEvent)
{
    const QString drop = core.folders().MessagesFolder;
    QFile bad(drop + QStringLiteral("M1_bad.msg"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray("garbage\0\r\n", 10));
    bad.close();
    archive->pump().TMVerificaTimer();
    EXPECT_TRUE(dropFolder().isEmpty());
    EXPECT_EQ(rejectedFiles(), QStringList{QStringLiteral("M1_bad.msg")});
    ASSERT_FALSE(core.events().lines().isEmpty());
    EXPECT_TRUE(core.events().lines().last().contains(QStringLiteral("M1_bad.msg")));
}

TEST_F(IngestionTest, AudioNameFromTheMessageFileNeverLeavesTheDropFolder)
{
    const QString outside = folder.path() + QStringLiteral("keep.wav");
    QFile keep(outside);
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("not a recording");
    keep.close();
    LineFiles::RecordingMessage m{QDate(2024, 3, 14),
                                  QTime(10, 0, 5),
                                  QStringLiteral("001"),
                                  QStringLiteral("00:00:12"),
                                  0,
                                  QStringLiteral("../keep.wav"),
                                  {}};
    QFile f(core.folders().MessagesFolder + QStringLiteral("M1_x.msg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(m.toBytes());
    f.close();
    ASSERT_EQ(archive->ingestion().Adaugamesaj(QStringLiteral("M1_x.msg")),
              RecordingIngestion::Outcome::Stored);
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(attachments(QStringLiteral("001")).at(0)[1].isNull());
}

} // namespace
