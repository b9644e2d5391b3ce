// Hand-off files that someone else placed in the drop folder: links, FIFOs, folders and files
// that are no recording. Only a real recording is stored; the rest is set aside with its
// message file, and nothing is followed, deleted or waited on.
#include "tests/recorder/archive/ingestionfixture.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <sys/stat.h>

namespace {

using IngestionPlantedTest = IngestionTest;

// What an entry of the folder is, without following a link.
mode_t typeOf(const QString& path)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & S_IFMT;
}

QByteArray messageFor(const QString& audioName, const QTime& start)
{
    return LineFiles::RecordingMessage{
        QDate(2024, 3, 14), start, QStringLiteral("001"), QStringLiteral("00:00:01"), 0,
        audioName,          {}}
        .toBytes();
}

TEST_F(IngestionPlantedTest, OnlyARealRecordingIsStoredAndWhatIsPlantedIsSetAsideWithItsMessage)
{
    const QString drop = core.folders().MessagesFolder;
    const QString outside = folder.path() + QStringLiteral("notes.txt");
    {
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("someone's private notes\n");
    }
    QByteArray random(50000, Qt::Uninitialized);
    QRandomGenerator(19).fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
    const QByteArray recording = lineWaveImage(QByteArray(8000, char(150)));

    struct Case
    {
        const char* name;
        std::function<void(const QString& path)> plant; // makes the audio entry
        bool stored;
        mode_t type; // of the entry once it is set aside
    };
    const auto file = [](const QByteArray& bytes) {
        return [bytes](const QString& path) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
    };
    const Case cases[] = {
        {"a link to a text file outside the folder",
         [&](const QString& path) { ASSERT_TRUE(QFile::link(outside, path)); }, false, S_IFLNK},
        {"50 000 random bytes", file(random), false, S_IFREG},
        {"a FIFO",
         [](const QString& path) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
         },
         false, S_IFIFO},
        {"a folder", [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); }, false, S_IFDIR},
        {"an empty file", file({}), false, S_IFREG},
        {"a recording", file(recording), true, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        c.plant(drop + QStringLiteral("A1_%1.wav").arg(n));
        dropFile(QStringLiteral("M1_%1.msg").arg(n),
                 messageFor(QStringLiteral("A1_%1.wav").arg(n), QTime(10, n, 0)));
    }
    // A message file that is itself a link, to a message file outside naming a recording.
    const QString outsideMessage = folder.path() + QStringLiteral("outside.msg");
    {
        QFile f(outsideMessage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(messageFor(QStringLiteral("A1_%1.wav").arg(n), QTime(11, 0, 0)));
    }
    ASSERT_TRUE(QFile::link(outsideMessage, drop + QStringLiteral("M1_link.msg")));

    // The pump finds them all by its folder scan (a FIFO blocks nothing).
    QueuePump& pump = archive->pump();
    pump.enable();
    for (int tick = 0; tick < 20; ++tick)
        pump.TMVerificaTimer();

    // Only the recording is stored, with its audio.
    const auto live = liveRows();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0][1].toString(), QStringLiteral("10:06:00"));
    const auto audio = attachments(QStringLiteral("001"));
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(audio[0][1].toByteArray(), recording) << "no row without its audio";

    // Everything else is set aside as it was found, with its message file; the drop folder
    // holds nothing else.
    const QString rejected = drop + RecordingIngestion::kRejectedFolder + u'/';
    n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        const QString audioName = QStringLiteral("A1_%1.wav").arg(n);
        const QString messageName = QStringLiteral("M1_%1.msg").arg(n);
        if (c.stored) {
            EXPECT_EQ(typeOf(rejected + audioName), mode_t(0));
            EXPECT_EQ(typeOf(drop + audioName), mode_t(0)) << "the stored audio file goes";
            continue;
        }
        EXPECT_EQ(typeOf(rejected + audioName), c.type);
        EXPECT_EQ(typeOf(rejected + messageName), mode_t(S_IFREG));
        EXPECT_TRUE(std::any_of(core.events().lines().begin(), core.events().lines().end(),
                                [&](const QString& line) {
                                    return line.contains(messageName) && line.contains(audioName);
                                }));
    }
    EXPECT_EQ(typeOf(rejected + QStringLiteral("M1_link.msg")), mode_t(S_IFLNK));
    EXPECT_EQ(
        QDir(drop).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{RecordingIngestion::kRejectedFolder});
    // What the links pointed to is untouched.
    QFile notes(outside);
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    EXPECT_EQ(notes.readAll(), "someone's private notes\n");
    EXPECT_TRUE(QFileInfo::exists(outsideMessage));
}

} // namespace
