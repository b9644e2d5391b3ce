// The real recorder, copied into a temporary program folder and run on the offscreen platform.
#include "archiveschema.h"
#include "database.h"
#include "linetemplate.h"
#include "programrun.h"
#include "testprogramfolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <csignal>

namespace {

const QString kBuiltProgram = QStringLiteral(CALVETRA_PROGRAM_DIR);

class RecorderEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : {"Calvetra", "calvetra-admin"}) {
            const QString n = QString::fromLatin1(name);
            ASSERT_TRUE(QFile::copy(kBuiltProgram + u'/' + n, folder.path() + n)) << name;
        }
    }

    void createDatabaseWithoutRecords()
    {
        const auto init = runProgram(folder.path() + QStringLiteral("calvetra-admin"),
                                     {QStringLiteral("init"), QStringLiteral("--password-file"),
                                      QStringLiteral("-")},
                                     "pw\n");
        ASSERT_EQ(init.exitCode, 0) << init.err.constData();
    }

    void dropRecordsTable()
    {
        Database db(QStringLiteral("setup"), TestProgramFolder::key());
        db.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
        db.exec(QStringLiteral("DROP TABLE \"Records\""));
    }

    void startRecorder()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        recorder.setProcessEnvironment(env);
        recorder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        recorder.start(folder.path() + QStringLiteral("Calvetra"), {});
        ASSERT_TRUE(recorder.waitForStarted(10000));
    }

    // Polls until the start-up sequence has created "Records".
    bool waitForRecordsTable(int timeoutMs)
    {
        Database db(QStringLiteral("probe"), TestProgramFolder::key());
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs && recorder.state() == QProcess::Running) {
            try {
                db.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
                if (db.tableExists(ArchiveSchema::kRecordsTable))
                    return true;
                db.close();
            } catch (const DatabaseError&) {
            }
            QThread::msleep(100);
        }
        return false;
    }

    void writeFile(const QString& path, const QByteArray& bytes = "data")
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // No file of the program folder is a plain SQLite file, and the sqlcipher shell opens the
    // main database with the documented key.
    void expectEveryDatabaseFileEncrypted()
    {
        QDirIterator it(folder.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_FALSE(f.read(16).startsWith("SQLite format 3")) << qPrintable(f.fileName());
        }
        const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
        ASSERT_FALSE(shell.isEmpty());
        const auto run = runProgram(
            shell, {folder.mainDatabase(),
                    QStringLiteral("PRAGMA key = \"x'%1'\"; SELECT count(*) FROM Records;")
                        .arg(TestProgramFolder::key().hex())});
        EXPECT_EQ(run.out.trimmed(), "0") << run.err.constData();
    }

    TestProgramFolder folder;
    QProcess recorder;
};

TEST_F(RecorderEndToEndTest, StartsPreparesItsFoldersAndStopsCleanlyOnEachTerminationSignal)
{
    createDatabaseWithoutRecords();
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        dropRecordsTable();
        QDir().mkpath(folder.path() + QStringLiteral("Temp"));
        writeFile(folder.path() + QStringLiteral("Temp/Temp_1234.wav"));
        writeFile(folder.path() + QStringLiteral("Temp/Channel 1.wav"), lineTemplateImage());
        writeFile(folder.path() + QStringLiteral("Temp/Records.ini"));

        startRecorder();
        ASSERT_TRUE(waitForRecordsTable(30000)) << "signal " << sig;
        for (const char* name : {"Records", "Messages", "Temp"})
            EXPECT_TRUE(QDir(folder.path() + QString::fromLatin1(name)).exists()) << name;
        EXPECT_FALSE(QFile::exists(folder.path() + QStringLiteral("Temp/Temp_1234.wav")));
        EXPECT_TRUE(QFile::exists(folder.path() + QStringLiteral("Temp/Channel 1.wav")));
        EXPECT_TRUE(QFile::exists(folder.path() + QStringLiteral("Temp/Records.ini")));

        expectEveryDatabaseFileEncrypted();
        ::kill(static_cast<pid_t>(recorder.processId()), sig);
        ASSERT_TRUE(recorder.waitForFinished(10000)) << "signal " << sig;
        EXPECT_EQ(recorder.exitStatus(), QProcess::NormalExit) << "signal " << sig;
        EXPECT_EQ(recorder.exitCode(), 0) << "signal " << sig;
    }
}

TEST_F(RecorderEndToEndTest, RefusesToRunWithoutItsMainDatabase)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const auto run =
        runProgram(folder.path() + QStringLiteral("Calvetra"), {}, {}, 30000, env);
    EXPECT_FALSE(run.crashed);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains("MainDatabase.dbe")) << run.err.constData();
}

TEST_F(RecorderEndToEndTest, AnswersVersionAndHelp)
{
    const auto version = runProgram(folder.path() + QStringLiteral("Calvetra"),
                                    {QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.contains("Calvetra 2.5")) << version.out.constData();
    const auto help =
        runProgram(folder.path() + QStringLiteral("Calvetra"), {QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("--version"));
}

} // namespace
