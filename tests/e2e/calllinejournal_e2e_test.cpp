// Call-detail lines through kills of the real recorder. The test peer sends its file to every
// new connection from the start, as a call-accounting server resends after an outage; the
// recorder is killed (SIGKILL) at random points while lines arrive and are stored, started
// again, and at the end every line of the file is stored exactly once in its day archive and
// the journal is empty. The same on a small file system that fills up, with a clean stop while
// it is full.
#include "recorder/archive/pendingcalllines.h"
#include "shared/database.h"
#include "tests/support/callpeerprocess.h"
#include "tests/support/programrun.h"
#include "tests/support/recorderprocess.h"
#include "tests/support/testprogramfolder.h"
#include "tests/support/waituntil.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QTime>
#include <csignal>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Line n: an outgoing call of the active extension 105, one second after line n - 1, to a
// number that names it.
QString callLine(int n)
{
    return QStringLiteral("^C_SMDR|1@|2024-03-14|2@|%1|3@|105|4@|07%2|5@|30|6@||7@||8@||9@||10@|"
                          "|11@|1|12@|T1|13@|")
        .arg(QTime(8, 0).addSecs(n).toString(QStringLiteral("hh:mm:ss")))
        .arg(n, 8, 10, QChar(u'0'));
}

class CallLineJournalTest : public ::testing::Test
{
protected:
    void TearDown() override { stopRecorder(); }

    // The programs, the main database and the active extension line 105 in `folder`.
    void prepare(const QString& folder)
    {
        m_folder = folder;
        ASSERT_TRUE(RecorderProcess::copyPrograms(
            folder, {QStringLiteral("Calvetra"), QStringLiteral("calvetra-admin")}));
        ASSERT_EQ(
            admin({QStringLiteral("init"), QStringLiteral("--password-file"), QStringLiteral("-")},
                  "pw\n")
                .exitCode,
            0);
        set("boolean", "Record channel1", QStringLiteral("true"));
        set("string", "ID Channel1", QStringLiteral("105"));
        set("integer", "Type Channel1", QStringLiteral("7"));
    }
    ProgramRun admin(const QStringList& args, const QByteArray& input = {})
    {
        return runProgram(m_folder + QStringLiteral("calvetra-admin"), args, input);
    }
    void set(const char* type, const char* name, const QString& value)
    {
        const auto run = admin(
            {QStringLiteral("set"), QString::fromLatin1(type), QString::fromLatin1(name), value});
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    }
    // The peer sends the `count` lines to every connection, `intervalMs` apart.
    void startPeer(int count, int intervalMs)
    {
        const QString file = m_folder + QStringLiteral("../calls.txt");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int n = 1; n <= count; ++n)
            f.write((callLine(n) + QStringLiteral("\r\n")).toUtf8());
        f.close();
        m_lines = count;
        m_peer = std::make_unique<CallPeerProcess>();
        m_peer->start({QStringLiteral("--file"), file, QStringLiteral("--interval-ms"),
                       QString::number(intervalMs)});
        set("string", "Port Orvane", m_peer->port());
    }
    // Starts the recorder and waits until the peer sends to it.
    void startRecorder()
    {
        ASSERT_TRUE(RecorderProcess::start(m_recorder, m_folder));
        ASSERT_TRUE(m_peer->saw(QStringLiteral("client connected"), 60000));
        ASSERT_TRUE(m_peer->saw(QStringLiteral("sent: "), 10000));
    }
    void killRecorder()
    {
        ASSERT_EQ(::kill(static_cast<pid_t>(m_recorder.processId()), SIGKILL), 0);
        ASSERT_TRUE(m_recorder.waitForFinished(10000));
    }
    void stopRecorder()
    {
        if (m_recorder.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(m_recorder.processId()), SIGTERM);
        if (!m_recorder.waitForFinished(20000)) {
            m_recorder.kill();
            m_recorder.waitForFinished(5000);
        }
    }
    // Kills the recorder `kills` times, each at a random point up to `maxDelayMs` after the
    // peer began to send to it.
    void killAtRandomPoints(int kills, int maxDelayMs)
    {
        for (int k = 0; k < kills; ++k) {
            startRecorder();
            const int delayMs = static_cast<int>(m_random.bounded(maxDelayMs));
            SCOPED_TRACE("kill " + std::to_string(k + 1) + " after " + std::to_string(delayMs) +
                         " ms");
            m_peer->keepReading(delayMs);
            killRecorder();
        }
    }
    // How often each number is stored in the day archive; empty while it cannot be read.
    std::map<QString, int> storedNumbers()
    {
        std::map<QString, int> numbers;
        QDirIterator it(m_folder + QStringLiteral("Records"), {QStringLiteral("Rec_20240314.dbe")},
                        QDir::Files, QDirIterator::Subdirectories);
        if (!it.hasNext())
            return numbers;
        try {
            Database db(QStringLiteral("check"), TestProgramFolder::key());
            db.open(it.next(), Database::OpenMode::ExistingOnly);
            for (const QVariantList& row :
                 db.select(QStringLiteral("SELECT C4, COUNT(*) FROM Rec_20240314 GROUP BY C4")))
                numbers[row.value(0).toString()] = row.value(1).toInt();
        } catch (const DatabaseError&) {
            numbers.clear();
        }
        return numbers;
    }
    // The entries of the journal that are not marked stored, read without touching the file.
    int journaled()
    {
        QFile file(m_folder + QStringLiteral("Messages/CallLines.pending"));
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        QSet<QByteArray> keys;
        for (const QByteArray& record : file.readAll().split('\n')) {
            const QList<QByteArray> fields = record.split('\t');
            if (fields.size() >= 2 && fields[0] == "A")
                keys.insert(fields[1]);
            else if (fields.size() == 2 && fields[0] == "D")
                keys.remove(fields[1]);
        }
        return static_cast<int>(keys.size());
    }
    // Every line of the peer's file stored once, nothing else, and nothing left waiting once
    // the last connection got the whole file.
    void expectEveryLineStoredOnce()
    {
        ASSERT_TRUE(m_peer->saw(QStringLiteral("sent: ") + callLine(m_lines), 120000));
        ASSERT_TRUE(waitUntil(
            [&] { return storedNumbers().size() == size_t(m_lines) && journaled() == 0; }, 180000))
            << storedNumbers().size() << " of " << m_lines << " lines stored, " << journaled()
            << " in the journal";
        stopRecorder();
        const auto numbers = storedNumbers();
        ASSERT_EQ(numbers.size(), size_t(m_lines));
        for (int n = 1; n <= m_lines; ++n) {
            const QString number = QStringLiteral("07%1").arg(n, 8, 10, QChar(u'0'));
            const auto it = numbers.find(number);
            ASSERT_TRUE(it != numbers.end()) << qPrintable(number) << " is missing";
            EXPECT_EQ(it->second, 1) << qPrintable(number) << " is stored more than once";
        }
        // No journal left, and no damaged copy of one kept aside: a kill in the middle of an
        // append leaves a record cut off, which is not damage.
        EXPECT_EQ(QDir(m_folder + QStringLiteral("Messages")).entryList(QDir::Files),
                  QStringList());
    }

    QString m_folder;
    int m_lines = 0;
    std::unique_ptr<CallPeerProcess> m_peer;
    QProcess m_recorder;
    // Random kill points; the seed is printed so that a failing run can be repeated.
    const quint32 m_seed = QRandomGenerator::global()->generate();
    QRandomGenerator m_random{m_seed};
};

TEST_F(CallLineJournalTest, EveryLineOfABurstOrAStreamIsStoredOnceThroughKills)
{
    const struct
    {
        const char* name;
        int lines;
        int intervalMs;
        int kills;
        int maxKillDelayMs;
    } cases[] = {
        // All lines at once: kills while they are received, journaled and stored.
        {"burst", 3000, 0, 3, 3000},
        // One line every 20 ms for 8 s: kills anywhere in the stream.
        {"steady stream", 400, 20, 3, 8000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(m_seed));
        TestProgramFolder folder;
        prepare(folder.path());
        startPeer(c.lines, c.intervalMs);
        killAtRandomPoints(c.kills, c.maxKillDelayMs);
        startRecorder();
        expectEveryLineStoredOnce();
    }
}

// A tmpfs just large enough for the programs and a few MiB, filled up while lines arrive.
class SmallFileSystem
{
public:
    explicit SmallFileSystem(qint64 bytes)
    {
        m_mountPoint = m_base.path() + QStringLiteral("/fs");
        QDir().mkpath(m_mountPoint);
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_mountPoint).constData(), "tmpfs", 0,
                            options.constData()) == 0;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_mountPoint).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    QString folder() const { return m_mountPoint + u'/'; }
    // Writes a file until the file system has no room left.
    void fill()
    {
        QFile filler(folder() + QStringLiteral("filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(64 * 1024, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
    }
    void makeRoom() { ASSERT_TRUE(QFile::remove(folder() + QStringLiteral("filler"))); }

private:
    QTemporaryDir m_base;
    QString m_mountPoint;
    bool m_mounted = false;
};

TEST_F(CallLineJournalTest, OnAFullSmallFileSystemLinesWaitThroughACleanStopAndAreStoredOnce)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root; this test runs as uid " << ::geteuid();
    const qint64 programs =
        QFileInfo(QStringLiteral(CALVETRA_PROGRAM_DIR "/Calvetra")).size() +
        QFileInfo(QStringLiteral(CALVETRA_PROGRAM_DIR "/calvetra-admin")).size();
    SmallFileSystem fs(programs + 12 * 1024 * 1024);
    ASSERT_TRUE(fs.mounted()) << "tmpfs: " << std::strerror(errno);
    SCOPED_TRACE("seed " + std::to_string(m_seed));
    const QString folder = fs.folder() + QStringLiteral("program/");
    QDir().mkpath(folder + QStringLiteral("Data"));
    {
        QFile conf(folder + QStringLiteral("Data/database.conf"));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("DatabasePassword=" + TestProgramFolder::kPassword.toUtf8() + "\n");
    }
    prepare(folder);
    // One line every 20 ms for 12 s.
    startPeer(600, 20);
    killAtRandomPoints(1, 4000);

    // The disk fills while lines arrive: they wait in the journal, and still wait after the
    // close, which cannot store them.
    startRecorder();
    m_peer->keepReading(static_cast<int>(m_random.bounded(3000)));
    fs.fill();
    m_peer->keepReading(3000);
    stopRecorder();
    EXPECT_EQ(m_recorder.exitStatus(), QProcess::NormalExit);
    PendingCallLines journal(folder + QStringLiteral("Messages/CallLines.pending"));
    EXPECT_GT(journal.load(QDateTime::currentDateTime()), 0) << "lines wait in the journal";

    fs.makeRoom();
    startRecorder();
    expectEveryLineStoredOnce();
}

} // namespace
