// The real recorder, started from a shell whose umask lets everyone read (022), in a program
// folder left by an older version with folders 0755 and files 0644: every file and folder it
// writes below the program folder while a line records (the run file, the work file, the
// hand-off files, the archives, the database and its journal) is owner-only, and what was
// there before is repaired at start.
#include "recorder/audio/wave.h"
#include "tests/support/linewaves.h"
#include "tests/support/programrun.h"
#include "tests/support/recorderprocess.h"
#include "tests/support/testprogramfolder.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Every entry below the folders the recorder owns, links not followed, with its mode.
QMap<QString, mode_t> entriesBelow(const QString& programFolder)
{
    QMap<QString, mode_t> found;
    for (const char* top : {"Data", "Records", "Messages", "Temp"}) {
        const QString root = programFolder + QString::fromLatin1(top);
        QStringList paths{root};
        QDirIterator it(root, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
        for (const QString& path : paths) {
            struct stat st = {};
            if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISLNK(st.st_mode))
                found.insert(path.mid(programFolder.size()), st.st_mode & 07777);
        }
    }
    return found;
}

class PrivateFilesEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("CALVETRA_TEST_AUDIO"))
            GTEST_SKIP() << "no test audio lines (tools/test-audio.sh start DIR)";
        m_umask = ::umask(022);
        ASSERT_TRUE(RecorderProcess::copyPrograms(
            folder.path(), {QStringLiteral("Calvetra"), QStringLiteral("calvetra-admin")}));
        const auto init =
            admin({QStringLiteral("init"), QStringLiteral("--password-file"), QStringLiteral("-")},
                  "pw\n");
        ASSERT_EQ(init.exitCode, 0) << init.err.constData();
    }
    void TearDown() override { ::umask(m_umask); }

    ProgramRun admin(const QStringList& args, const QByteArray& input = {})
    {
        return runProgram(folder.path() + QStringLiteral("calvetra-admin"), args, input);
    }
    void setting(const char* type, const char* name, const QString& value)
    {
        const auto run = admin(
            {QStringLiteral("set"), QString::fromLatin1(type), QString::fromLatin1(name), value});
        ASSERT_EQ(run.exitCode, 0) << name << run.err.constData();
    }
    void make(const QString& relative, mode_t mode, bool isFolder)
    {
        const QString path = folder.path() + relative;
        if (QFileInfo::exists(path)) {
            // Only its mode, as an older version left it.
        } else if (isFolder) {
            ASSERT_TRUE(QDir().mkpath(path));
        } else {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("left by an older version");
        }
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    }

    TestProgramFolder folder;
    mode_t m_umask = 022;
};

TEST_F(PrivateFilesEndToEndTest, EverythingTheRecorderWritesIsOwnerOnly)
{
    setting("string", "Device channel1", QStringLiteral("line1"));
    setting("boolean", "Record channel1", QStringLiteral("true"));
    setting("string", "ID Channel1", QStringLiteral("101"));
    setting("integer", "Type Channel1", QStringLiteral("0"));
    setting("integer", "Minim recording length", QStringLiteral("3"));
    setting("integer", "Stop recording time", QStringLiteral("3"));
    setting("integer", "Start recording level", QStringLiteral("5"));
    setting("integer", "Run save time", QStringLiteral("1"));
    // What an older version left: readable folders and files.
    make(QStringLiteral("Data"), 0755, true);
    make(QStringLiteral("Data/database.conf"), 0644, false);
    make(QStringLiteral("Records/Year_2023/Octomber"), 0755, true);
    make(QStringLiteral("Records/Year_2023"), 0755, true);
    make(QStringLiteral("Records"), 0755, true);
    make(QStringLiteral("Records/Year_2023/Octomber/old.dbe"), 0644, false);
    make(QStringLiteral("Messages"), 0755, true);
    make(QStringLiteral("Temp"), 0755, true);
    make(QStringLiteral("Temp/Records.ini"), 0644, false);

    const QString played = folder.path() + QStringLiteral("speech.wav");
    {
        QFile f(played);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lineWaveImage(distinctSamples(6 * 8000) + QByteArray(6 * 8000, char(128))));
    }
    // Keeps the source running, so that the recorder's stream hears the speech at once.
    QProcess keepAlive;
    keepAlive.setStandardOutputFile(QProcess::nullDevice());
    keepAlive.start(QStringLiteral("parec"), {QStringLiteral("-d"), QStringLiteral("line1.monitor"),
                                              QStringLiteral("--latency-msec=50")});
    ASSERT_TRUE(keepAlive.waitForStarted(5000));

    QProcess recorder;
    ASSERT_TRUE(RecorderProcess::start(recorder, folder.path()));
    QElapsedTimer waited;
    waited.start();
    const auto capturing = [] {
        const auto run =
            runProgram(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"),
                                                 QStringLiteral("source-outputs")});
        return run.out.count('\n') >= 2;
    };
    while (!capturing() && waited.elapsed() < 30000)
        QThread::msleep(100);
    QThread::msleep(1500);
    QProcess line;
    line.start(QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("line1"), played});
    ASSERT_TRUE(line.waitForStarted(5000));

    // Every entry seen while the line records and the pump stores, until the day archive of
    // the recording is there.
    QMap<QString, mode_t> seen;
    const auto stored = [&] {
        for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
            if (it.key().contains(QStringLiteral("RECBox_101/Msg_")))
                return true;
        }
        return false;
    };
    waited.restart();
    while (!stored() && waited.elapsed() < 40000 && recorder.state() == QProcess::Running) {
        seen.insert(entriesBelow(folder.path()));
        QThread::msleep(50);
    }
    line.waitForFinished(20000);
    ::kill(static_cast<pid_t>(recorder.processId()), SIGTERM);
    ASSERT_TRUE(recorder.waitForFinished(15000));
    keepAlive.kill();
    keepAlive.waitForFinished(3000);
    seen.insert(entriesBelow(folder.path()));

    ASSERT_TRUE(stored()) << "the recording was never archived";
    for (const char* written : {"Temp/Run 1.wav", "Temp/Channel 1.wav", "Data/MainDatabase.dbe"})
        EXPECT_TRUE(seen.contains(QString::fromLatin1(written))) << written << " never seen";
    for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(it.value() & 077, 0u) << "mode " << std::oct << it.value();
    }
}

} // namespace
