// A recording tried again after a failure reaches the rows its first try would have reached,
// and ids read back from a message file only ever stand for that recording's own rows.
#include "recorder/intake/callmatching.h"
#include "tests/recorder/archive/ingestionfixture.h"

namespace {

constexpr int kC3 = 0, kC6 = 3, kC9 = 4, kC10 = 5, kCnp = 7;

const QString kCallA = QStringLiteral("2024031410000000011111111");
const QString kCallB = QStringLiteral("2024031410003000022222222");

class IngestionRetryTest : public IngestionTest
{
protected:
    void SetUp() override
    {
        IngestionTest::SetUp();
        realMatcher = std::make_unique<RecordingCallMatcher>(core.archiveContext());
        matcher.real = realMatcher.get();
    }

    // A file stands where the line's attachment folder would be made: the audio cannot be
    // stored, while the rows can.
    QString blockAttachments(const QString& line)
    {
        const QString box =
            QFileInfo(core.paths().attachmentArchive(QDate(2024, 3, 14), line).file).absolutePath();
        EXPECT_TRUE(QDir().mkpath(QFileInfo(box).absolutePath()));
        QFile blocker(box);
        EXPECT_TRUE(blocker.open(QIODevice::WriteOnly));
        return box;
    }

    // The message file's recording id (line 10, once the first try wrote it).
    QString recordingIdOf(const QString& msg)
    {
        QFile f(core.folders().MessagesFolder + msg);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const auto lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
        return lines.value(9);
    }

    std::unique_ptr<RecordingCallMatcher> realMatcher;
};

TEST_F(IngestionRetryTest, ARetriedStoreReachesTheRowsOfTheFirstTry)
{
    struct Case
    {
        const char* name;
        int lineType;
        bool newCallArrives;
    };
    const Case cases[] = {
        {"extension line, a later call arrives before the retry", 7, true},
        {"extension line, the call already holds the recording at the retry", 7, false},
        {"audio-channel line, a later call without recording arrives", 6, true},
    };
    int code = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core.connections().main.exec(QStringLiteral("DELETE FROM \"Records\""));
        QDir(core.folders().RecordsFolder).removeRecursively();
        core.config().multipleRecords = true;
        storeCall(kCallA, "10:00:00", "00:01:00");

        const QString msg = handOff(QString::number(++code), QStringLiteral("105"), c.lineType);
        const QString blocker = blockAttachments(QStringLiteral("105"));
        ASSERT_EQ(archive->ingestion().Adaugamesaj(msg), RecordingIngestion::Outcome::Failed);
        const QString recordingId = recordingIdOf(msg);
        ASSERT_EQ(recordingId.size(), 22);

        if (c.newCallArrives)
            storeCall(kCallB, "10:00:30", "00:01:00");
        ASSERT_TRUE(QFile::remove(blocker));
        clock.advanceMs(QueuePump::kRetryAfterMs);
        ASSERT_EQ(archive->ingestion().Adaugamesaj(msg), RecordingIngestion::Outcome::Stored);

        // The first try attached the recording to call A; so does the retry, and only that.
        const auto holders = rowsWhere(kC9, recordingId);
        ASSERT_EQ(holders.size(), 2u) << "call A in \"Records\" and in the day archive";
        for (const QVariantList& row : holders) {
            EXPECT_EQ(row[kCnp].toString(), kCallA);
            EXPECT_EQ(row[kC6].toString(), QStringLiteral("00:01:00")) << "the call's duration";
            EXPECT_EQ(row[kC10].toString(), QStringLiteral("1"));
        }
        EXPECT_TRUE(rowsWhere(kC6, QStringLiteral(">>:>>:>>")).empty());
        for (const QVariantList& row : rowsWhere(kCnp, kCallB))
            EXPECT_TRUE(row[kC9].toString().isEmpty()) << "call B has no recording";
        const auto audio = attachments(QStringLiteral("105"));
        ASSERT_EQ(audio.size(), 1u);
        EXPECT_EQ(audio[0][1].toByteArray(), lineWaveImage("line-audio-bytes"));
        ASSERT_TRUE(QFile::remove(core.folders().MessagesFolder + msg));
    }
}

TEST_F(IngestionRetryTest, WithoutMultipleRecordsASecondRecordingLeavesTheCallItsFirst)
{
    storeCall(kCallA, "10:00:00", "00:01:00");
    const QString first = handOff(QStringLiteral("1"), QStringLiteral("105"), 7);
    ASSERT_EQ(archive->ingestion().Adaugamesaj(first), RecordingIngestion::Outcome::Stored);
    const QString firstId = recordingIdOf(first);
    const QString second =
        handOff(QStringLiteral("2"), QStringLiteral("105"), 7, lineWaveImage("second-audio"),
                QStringLiteral("2024-03-14"), QTime(10, 0, 20));
    ASSERT_EQ(archive->ingestion().Adaugamesaj(second), RecordingIngestion::Outcome::Stored);
    const QString secondId = recordingIdOf(second);

    for (const QVariantList& row : rowsWhere(kCnp, kCallA))
        EXPECT_EQ(row[kC9].toString(), firstId) << "the call keeps its first recording";
    const auto own = rowsWhere(kC9, secondId);
    ASSERT_EQ(own.size(), 2u) << "the second recording has a row of its own in both tables";
    EXPECT_EQ(own[0][kC10].toString(), QStringLiteral("7"));
    EXPECT_TRUE(own[0][kC6].toString().isEmpty());
    // Every stored audio is reachable from a row.
    for (const QVariantList& audio : attachments(QStringLiteral("105")))
        EXPECT_FALSE(rowsWhere(kC9, audio[0].toString()).empty())
            << qPrintable(audio[0].toString());
}

TEST_F(IngestionRetryTest, IdsReadBackAreUsedOnlyForTheRecordingsOwnRows)
{
    // A stored call, and a stored recording with its audio.
    storeCall(kCallA, "10:00:00", "00:01:00");
    matcher.real = nullptr;
    const QString stored =
        handOff(QStringLiteral("1"), QStringLiteral("105"), 0, lineWaveImage("first-audio"));
    ASSERT_EQ(archive->ingestion().Adaugamesaj(stored), RecordingIngestion::Outcome::Stored);
    const QString storedRecording = recordingIdOf(stored);
    const QString storedRecord = rowsWhere(kC9, storedRecording).at(0)[kCnp].toString();
    ASSERT_EQ(storedRecord.size(), 25);
    ASSERT_TRUE(QFile::remove(core.folders().MessagesFolder + stored));

    struct Case
    {
        const char* name;
        QString line9;
        QString line10;
    };
    const Case cases[] = {
        {"the record id of a stored call", kCallA, QStringLiteral("2024031410000512345678")},
        {"a fresh record id with another recording's id",
         QStringLiteral("2024031410010000099999999"), storedRecording},
        {"ids in no form the recorder makes", QStringLiteral("../x"), QStringLiteral("1")},
        {"a recording id of another start", QStringLiteral("2024031410010000099999998"),
         QStringLiteral("2024031409000012345678")},
    };
    int code = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("M1_%1.msg").arg(++code);
        const QString audioName = QStringLiteral("A1_%1.wav").arg(code);
        dropFile(audioName, lineWaveImage("hand-audio"));
        dropFile(name, QStringLiteral("2024-03-14\r\n10:00:05\r\n105\r\n00:00:12\r\n0\r\n105\r\n"
                                      "%1\r\n\r\n%2\r\n%3\r\n")
                           .arg(audioName, c.line9, c.line10)
                           .toUtf8());
        ASSERT_EQ(archive->ingestion().Adaugamesaj(name), RecordingIngestion::Outcome::Stored);

        const auto call = rowsWhere(kCnp, kCallA);
        ASSERT_EQ(call.size(), 2u) << "the call is still in both tables";
        for (const QVariantList& row : call) {
            EXPECT_EQ(row[kC10].toString(), QStringLiteral("1"));
            EXPECT_EQ(row[kC6].toString(), QStringLiteral("00:01:00"));
        }
        const auto other = rowsWhere(kC9, storedRecording);
        ASSERT_EQ(other.size(), 2u);
        EXPECT_EQ(other[0][kCnp].toString(), storedRecord);
        const QString newId = recordingIdOf(name);
        EXPECT_NE(newId, storedRecording);
        EXPECT_TRUE(newId.startsWith(QStringLiteral("20240314100005")));
        EXPECT_EQ(rowsWhere(kC9, newId).size(), 2u) << "the hand-placed recording got its rows";
        for (const QVariantList& audio : attachments(QStringLiteral("105"))) {
            if (audio[0].toString() == storedRecording) {
                EXPECT_EQ(audio[1].toByteArray(), lineWaveImage("first-audio"));
            }
        }
        ASSERT_TRUE(QFile::remove(core.folders().MessagesFolder + name));
    }
}

TEST_F(IngestionRetryTest, ADecisionReadBackBindsOnlyWhatAnEarlierTryStored)
{
    // A call of extension 105 without a recording, and a hand-placed message file of another
    // extension with ids in the right form (they hold no rows) and a decision naming that call.
    storeCall(kCallA, "10:00:00", "00:01:00");
    matcher.real = nullptr;
    dropFile(QStringLiteral("A1_31.wav"), lineWaveImage("hand-audio"));
    dropFile(QStringLiteral("M1_31.msg"),
             QStringLiteral("2024-03-14\r\n10:00:05\r\n106\r\n00:00:12\r\n7\r\n106\r\n"
                            "A1_31.wav\r\n\r\n2024031410000500099999999\r\n"
                            "2024031410000512345678\r\ncall:%1\r\n")
                 .arg(kCallA)
                 .toUtf8());
    ASSERT_EQ(archive->ingestion().Adaugamesaj(QStringLiteral("M1_31.msg")),
              RecordingIngestion::Outcome::Stored);

    for (const QVariantList& row : rowsWhere(kCnp, kCallA)) {
        EXPECT_EQ(row[kC9].toString(), QString()) << "the call was not taken over";
        EXPECT_EQ(row[kC3].toString(), QStringLiteral("105"));
    }
    const auto own = rowsWhere(kC9, QStringLiteral("2024031410000512345678"));
    ASSERT_EQ(own.size(), 2u) << "the recording has a row of its own in both tables";
    EXPECT_EQ(own[0][kC3].toString(), QStringLiteral("106"));
}

TEST_F(IngestionRetryTest, ARetryWithoutItsAudioFileKeepsTheStoredAudio)
{
    matcher.real = nullptr;
    const QString msg = handOff(QStringLiteral("1"), QStringLiteral("001"), 0);
    ASSERT_EQ(archive->ingestion().Adaugamesaj(msg), RecordingIngestion::Outcome::Stored);
    // A crash before the message file was deleted: at the restart it is taken up again, and its
    // audio file is gone.
    ASSERT_EQ(dropFolder(), QStringList{msg});
    ASSERT_EQ(archive->ingestion().Adaugamesaj(msg), RecordingIngestion::Outcome::Stored);
    const auto audio = attachments(QStringLiteral("001"));
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(audio[0][1].toByteArray(), lineWaveImage("line-audio-bytes"));
    EXPECT_EQ(liveRows().size(), 1u);
}

TEST_F(IngestionRetryTest, ARetryKeepsWhatACallMergedIntoTheRecordingsRow)
{
    matcher.real = nullptr;
    const QString msg = handOff(QStringLiteral("1"), QStringLiteral("001"), 0);
    ASSERT_EQ(archive->ingestion().Adaugamesaj(msg), RecordingIngestion::Outcome::Stored);
    const QString recordingId = recordingIdOf(msg);
    // The call intake merges a call into the recording's row before the crashed message file
    // is taken up again.
    writer->updateLive(QStringLiteral("SET C4 = ?, C6 = ? WHERE C9 = ?"),
                       {QStringLiteral("0744"), QStringLiteral("00:02:00"), recordingId});
    ASSERT_EQ(archive->ingestion().Adaugamesaj(msg), RecordingIngestion::Outcome::Stored);
    const auto live = liveRows();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0][3].toString(), QStringLiteral("0744"));
    EXPECT_EQ(live[0][5].toString(), QStringLiteral("00:02:00"));
}

} // namespace
