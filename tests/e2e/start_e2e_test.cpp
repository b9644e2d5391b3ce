// The real launcher in a temporary program folder starting the real recorder.
#include "recorder/archive/archiveschema.h"
#include "shared/database.h"
#include "tests/support/programrun.h"
#include "tests/support/recorderprocess.h"
#include "tests/support/testprogramfolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryFile>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

class StartEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RecorderProcess::copyPrograms(
            folder.path(), {u"Calvetra"_s, u"Start"_s, u"calvetra-admin"_s}));
        // The delivered texts, which the admin tool puts into the main database.
        ASSERT_TRUE(QFile::copy(QStringLiteral(CALVETRA_PROGRAM_DIR "/Data/translate.tsv"),
                                folder.dataFolder() + u"translate.tsv"_s));
        const auto init = runProgram(folder.path() + u"calvetra-admin"_s,
                                     {u"init"_s, u"--password-file"_s, u"-"_s}, "pw\n");
        ASSERT_EQ(init.exitCode, 0) << init.err.constData();
        // The recorder's start-up sequence creates it again: the sign that it came up.
        Database db(u"setup"_s, TestProgramFolder::key());
        db.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
        db.exec(u"DROP TABLE \"Records\""_s);
    }

    void TearDown() override
    {
        if (m_immutable)
            QProcess::execute(u"chattr"_s, {u"-i"_s, folder.path()});
        QFile::setPermissions(folder.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const qint64 pid : recorderPids())
            stopRecorder(pid);
    }

    void set(const QString& type, const QString& name, const QString& value)
    {
        const auto run =
            runProgram(folder.path() + u"calvetra-admin"_s, {u"set"_s, type, name, value});
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    }

    // Runs the launcher to its end. Its output goes to files, which the recorder it starts
    // inherits and may go on writing to after the launcher ended.
    void runStart(const QStringList& arguments, int timeoutMs)
    {
        QProcess start;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        start.setProcessEnvironment(env);
        start.setStandardOutputFile(logs.filePath(u"start.out"_s));
        start.setStandardErrorFile(logs.filePath(u"start.err"_s));
        start.start(folder.path() + u"Start"_s, arguments);
        ASSERT_TRUE(start.waitForStarted(10000));
        ASSERT_TRUE(start.waitForFinished(timeoutMs)) << "the launcher did not end";
        ASSERT_EQ(start.exitStatus(), QProcess::NormalExit);
        exitCode = start.exitCode();
        QFile err(logs.filePath(u"start.err"_s));
        if (err.open(QIODevice::ReadOnly))
            startErrors = QString::fromUtf8(err.readAll());
    }

    // The running processes whose program is this folder's recorder.
    QList<qint64> recorderPids() const
    {
        const QString program = QFileInfo(folder.path() + u"Calvetra"_s).canonicalFilePath();
        QList<qint64> pids;
        const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs);
        for (const QString& entry : entries) {
            bool ok = false;
            const qint64 pid = entry.toLongLong(&ok);
            if (ok && QFile::symLinkTarget(u"/proc/%1/exe"_s.arg(entry)) == program &&
                !isZombie(pid))
                pids.append(pid);
        }
        return pids;
    }

    static bool isZombie(qint64 pid)
    {
        QFile stat(u"/proc/%1/stat"_s.arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        return close < 0 || text.mid(close + 2, 1) == "Z";
    }

    static bool waitGone(qint64 pid, int timeoutMs)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            if (isZombie(pid))
                return true;
            QThread::msleep(100);
        }
        return false;
    }

    static void stopRecorder(qint64 pid)
    {
        ::kill(pid_t(pid), SIGTERM);
        if (!waitGone(pid, 20000)) {
            ::kill(pid_t(pid), SIGKILL);
            waitGone(pid, 5000);
        }
    }

    // Polls until a recorder of this folder runs and its start-up sequence created "Records".
    bool waitForRecorderUp(int timeoutMs)
    {
        Database db(u"probe"_s, TestProgramFolder::key());
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            try {
                db.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
                const bool up = db.tableExists(ArchiveSchema::kRecordsTable);
                db.close();
                if (up && !recorderPids().isEmpty())
                    return true;
            } catch (const DatabaseError&) {
            }
            QThread::msleep(100);
        }
        return false;
    }

    TestProgramFolder folder;
    QTemporaryDir logs;
    int exitCode = -1;
    QString startErrors;
    bool m_immutable = false;
};

// The scheduled restart's command line: the delay is raised to the 10 s minimum, then the
// recorder is started as a process of its own that outlives the launcher.
TEST_F(StartEndToEndTest, RestartWithADelayStartsTheRecorderWhichOutlivesTheLauncher)
{
    runStart({u"RESTART"_s, u"1"_s}, 40000);
    EXPECT_EQ(exitCode, 0) << startErrors.toStdString();
    ASSERT_TRUE(waitForRecorderUp(30000)) << startErrors.toStdString();
    const QList<qint64> pids = recorderPids();
    ASSERT_EQ(pids.size(), 1);
    // The recorder shuts down as usual when asked to.
    ::kill(pid_t(pids.front()), SIGTERM);
    EXPECT_TRUE(waitGone(pids.front(), 20000));
}

// The audio watchdog's command line, "RESTART" alone, on a workstation whose launcher does not
// start the recorder at log-on: the recorder still comes back.
TEST_F(StartEndToEndTest, RestartWithoutDelayStartsTheRecorderEvenWithAutomaticOpenOff)
{
    set(u"boolean"_s, u"Automatic open"_s, u"false"_s);
    set(u"integer"_s, u"Delay open"_s, u"0"_s);
    runStart({u"RESTART"_s}, 20000);
    EXPECT_EQ(exitCode, 0) << startErrors.toStdString();
    EXPECT_TRUE(waitForRecorderUp(30000)) << startErrors.toStdString();
}

TEST_F(StartEndToEndTest, NormalStartWithAutomaticOpenOffEndsWithoutTheRecorder)
{
    set(u"boolean"_s, u"Automatic open"_s, u"false"_s);
    runStart({}, 20000);
    EXPECT_EQ(exitCode, 0) << startErrors.toStdString();
    EXPECT_TRUE(recorderPids().isEmpty());
}

TEST_F(StartEndToEndTest, ProgramFolderThatCannotBeWrittenEndsWithAMessage)
{
    set(u"integer"_s, u"Delay open"_s, u"0"_s);
    set(u"integer"_s, u"Language"_s, u"1"_s);
    // Root writes past the permission bits: the folder is made immutable for it instead.
    if (::geteuid() == 0)
        m_immutable = QProcess::execute(u"chattr"_s, {u"+i"_s, folder.path()}) == 0;
    else
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner);
    QTemporaryFile probe(folder.path() + u"probe-XXXXXX"_s);
    if (probe.open())
        GTEST_SKIP() << "the program folder cannot be made unwritable here";

    runStart({}, 20000);
    EXPECT_EQ(exitCode, 3);
    // The English text of the delivered table (language 1).
    EXPECT_TRUE(startErrors.contains(u"Start cannot run: the program folder"_s))
        << startErrors.toStdString();
    EXPECT_TRUE(startErrors.contains(QDir::cleanPath(folder.path()))) << startErrors.toStdString();
    EXPECT_TRUE(recorderPids().isEmpty());
}

} // namespace
