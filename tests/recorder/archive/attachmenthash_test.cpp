// The SHA-256 kept with each recording's audio: written when the ingestion archives it,
// checked whenever the audio is read, filled in for rows archived before it existed.
#include "recorder/archive/attachmenthash.h"
#include "tests/recorder/archive/archivefixture.h"
#include "tests/recorder/archive/ingestionfixture.h"

#include <QCryptographicHash>

namespace {

const QString kRecording = QStringLiteral("2024031409301512345678");
const QString kLine = QStringLiteral("001");

// The reference digest, from Qt's own implementation rather than the one under test.
QString referenceSha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QByteArray audioOf(char fill, int size = 5000)
{
    return lineWaveImage(QByteArray(size, fill));
}

TEST_F(IngestionTest, ArchivedAudioIsStoredWithItsSha256)
{
    const QByteArray audio = audioOf('q', 40000);
    const QString msg = handOff(QStringLiteral("1"), kLine, 0, audio);
    ASSERT_EQ(archive->ingestion().Adaugamesaj(msg), RecordingIngestion::Outcome::Stored);
    const auto file = core.paths().attachmentArchive(QDate(2024, 3, 14), kLine);
    Database db(QStringLiteral("check"), TestProgramFolder::key());
    ASSERT_TRUE(DayArchive::openForReading(db, file.file, file.table));
    const auto rows = db.select(QStringLiteral("SELECT C1, C2 FROM ") + file.table);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].toByteArray(), audio);
    EXPECT_EQ(rows[0][1].toString(), referenceSha256(audio));
}

class AttachmentHashTest : public ArchiveFixture
{
protected:
    // Changes the stored row behind the store's back, as someone with the key could.
    void tamper(const QString& column, const QVariant& value)
    {
        const auto archive = paths.attachmentArchive(QDate(2024, 3, 14), kLine);
        Database db(QStringLiteral("tamper"), TestProgramFolder::key());
        db.open(archive.file, Database::OpenMode::ExistingOnly);
        db.exec(QStringLiteral("UPDATE ") + archive.table + QStringLiteral(" SET ") + column +
                    QStringLiteral(" = ? WHERE C0 = ?"),
                {value, kRecording});
    }

    std::optional<QString> storedHash()
    {
        const auto archive = paths.attachmentArchive(QDate(2024, 3, 14), kLine);
        Database db(QStringLiteral("look"), TestProgramFolder::key());
        db.open(archive.file, Database::OpenMode::ExistingOnly);
        if (!AttachmentHash::hasColumn(db, archive.table))
            return std::nullopt;
        return AttachmentHash::stored(
            *db.selectValue(QStringLiteral("SELECT C2 FROM ") + archive.table));
    }

    // Both reads are refused: no file, an event naming the recording.
    void expectRefused()
    {
        const qsizetype eventsBefore = events.lines().size();
        EXPECT_EQ(store.get_file(kRecording, kLine), QString());
        const QString target = tempFolder() + QStringLiteral("saved");
        EXPECT_FALSE(store.save_file(kRecording, kLine, target));
        EXPECT_FALSE(QFile::exists(target + QStringLiteral(".wav")));
        ASSERT_EQ(events.lines().size(), eventsBefore + 2);
        EXPECT_TRUE(events.lines().last().contains(kRecording)) << qPrintable(events.text());
        EXPECT_TRUE(events.lines().last().contains(QStringLiteral("SHA-256")));
    }
};

TEST_F(AttachmentHashTest, AudioOrHashChangedAfterArchivingIsRefused)
{
    const QByteArray audio = audioOf('a');
    const struct
    {
        const char* change;
        QString column;
        QVariant value;
    } cases[] = {
        {"one byte of the audio", QStringLiteral("C1"),
         QVariant(audioOf('a').replace(100, 1, "b"))},
        {"the audio cut short", QStringLiteral("C1"), QVariant(audio.left(4000))},
        {"the audio removed", QStringLiteral("C1"), QVariant()},
        {"the hash replaced", QStringLiteral("C2"), QVariant(referenceSha256("other"))},
        {"the hash made unreadable", QStringLiteral("C2"), QVariant(QStringLiteral("xyz"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        QDir(recordsFolder()).removeRecursively();
        storeAttachment(QDate(2024, 3, 14), kLine, kRecording, audio);
        tamper(QStringLiteral("C2"), referenceSha256(audio));
        // As archived, the audio is given out with its hash.
        QString sha256;
        QDir().mkpath(tempFolder());
        const QString target = tempFolder() + QStringLiteral("before");
        ASSERT_TRUE(store.save_file(kRecording, kLine, target, &sha256));
        EXPECT_EQ(sha256, referenceSha256(audio));
        tamper(c.column, c.value);
        expectRefused();
    }
}

// Archives made before the hash existed: a table without the column, or a row without a hash.
// The first read gives the audio and keeps its hash, which later reads are checked against.
TEST_F(AttachmentHashTest, ARowArchivedBeforeTheHashesGetsItsHashWhenFirstRead)
{
    const QByteArray audio = audioOf('o');
    for (const bool oldTable : {true, false}) {
        SCOPED_TRACE(oldTable ? "table without the column" : "row without a hash");
        QDir(recordsFolder()).removeRecursively();
        const auto archive = paths.attachmentArchive(QDate(2024, 3, 14), kLine);
        if (oldTable) {
            QDir().mkpath(QFileInfo(archive.file).absolutePath());
            Database db(QStringLiteral("old"), TestProgramFolder::key());
            db.open(archive.file, Database::OpenMode::CreateIfMissing);
            db.createTable(archive.table,
                           {ArchiveSchema::attachment()[0], ArchiveSchema::attachment()[2]});
            db.exec(QStringLiteral("INSERT INTO ") + archive.table +
                        QStringLiteral(" (C0, C1) VALUES (?, ?)"),
                    {kRecording, audio});
        } else {
            storeAttachment(QDate(2024, 3, 14), kLine, kRecording, audio);
        }
        EXPECT_EQ(storedHash(), std::nullopt);

        const QString file = store.get_file(kRecording, kLine);
        ASSERT_FALSE(file.isEmpty());
        EXPECT_EQ(readFile(file), audio);
        EXPECT_EQ(storedHash(), referenceSha256(audio));
        EXPECT_FALSE(connections.log2.isOpen());

        tamper(QStringLiteral("C1"), audioOf('x'));
        expectRefused();
    }
}

} // namespace
