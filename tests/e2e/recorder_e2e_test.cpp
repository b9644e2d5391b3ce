// The real recorder, copied into a temporary program folder and run on the offscreen platform.
#include "recorder/archive/archiveschema.h"
#include "recorder/audio/linetemplate.h"
#include "shared/database.h"
#include "tests/support/programrun.h"
#include "tests/support/recorderprocess.h"
#include "tests/support/testprogramfolder.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

class RecorderEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RecorderProcess::copyPrograms(
            folder.path(), {QStringLiteral("Calvetra"), QStringLiteral("calvetra-admin")}));
    }

    void createDatabaseWithoutRecords()
    {
        const auto init = runProgram(
            folder.path() + QStringLiteral("calvetra-admin"),
            {QStringLiteral("init"), QStringLiteral("--password-file"), QStringLiteral("-")},
            "pw\n");
        ASSERT_EQ(init.exitCode, 0) << init.err.constData();
    }

    void dropRecordsTable()
    {
        Database db(QStringLiteral("setup"), TestProgramFolder::key());
        db.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
        db.exec(QStringLiteral("DROP TABLE \"Records\""));
    }

    void startRecorder() { ASSERT_TRUE(RecorderProcess::start(recorder, folder.path())); }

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

    // Places the hand-off of a conversation of line 3 (9 November 2024) into the drop folder
    // and waits until the recorder has stored it; its audio.
    QByteArray handOffConversation()
    {
        QFile source(QStringLiteral(CALVETRA_SOURCE_DIR "/data/demo/conversation3.wav"));
        EXPECT_TRUE(source.open(QIODevice::ReadOnly));
        const QByteArray wav = source.readAll();
        const QString drop = folder.path() + QStringLiteral("Messages/");
        writeFile(drop + QStringLiteral("A3_2024111009303000012345678.wav"), wav);
        writeFile(drop + QStringLiteral("M3_2024111009303000012345678.msg"),
                  "2024-11-09\r\n09:30:30\r\n103\r\n00:00:29\r\n0\r\n103\r\n"
                  "A3_2024111009303000012345678.wav\r\n\r\n");
        // The pump's first look at the drop folder comes ten seconds after the start.
        QElapsedTimer t;
        t.start();
        while (!QDir(drop).isEmpty(QDir::Files) && t.elapsed() < 30000)
            QThread::msleep(200);
        EXPECT_TRUE(QDir(drop).isEmpty(QDir::Files)) << "both files are gone once stored";
        return wav;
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
            // The running recorder's transient files (journals, files written beside their
            // target and renamed over it) may be gone between the listing and the open.
            if (!f.open(QIODevice::ReadOnly)) {
                EXPECT_FALSE(f.exists()) << "cannot read " << qPrintable(f.fileName());
                continue;
            }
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

TEST_F(RecorderEndToEndTest, AHandOffPlacedIntoARunningRecorderIsStoredWithItsAudio)
{
    createDatabaseWithoutRecords();
    dropRecordsTable();
    startRecorder();
    ASSERT_TRUE(waitForRecordsTable(30000));

    const QByteArray wav = handOffConversation();

    ::kill(static_cast<pid_t>(recorder.processId()), SIGTERM);
    ASSERT_TRUE(recorder.waitForFinished(10000));
    EXPECT_EQ(recorder.exitCode(), 0);

    Database main(QStringLiteral("check"), TestProgramFolder::key());
    main.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
    const auto live = main.select(QStringLiteral("SELECT C3, C9, CNP FROM Records"));
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0][0].toString(), QStringLiteral("103"));
    const QString day = folder.path() + QStringLiteral("Records/Year_2024/Noiember/Day_09/");
    Database archive(QStringLiteral("check"), TestProgramFolder::key());
    archive.open(day + QStringLiteral("Rec_20241109.dbe"), Database::OpenMode::ExistingOnly);
    const auto rows = archive.select(QStringLiteral("SELECT CNP FROM Rec_20241109"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], live[0][2]);
    archive.open(day + QStringLiteral("RECBox_103/Msg_20241109.dbe"),
                 Database::OpenMode::ExistingOnly);
    const auto audio = archive.select(QStringLiteral("SELECT C0, C1 FROM Msg_20241109"));
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(audio[0][0], live[0][1]);
    EXPECT_EQ(audio[0][1].toByteArray(), wav);
}

// A damaged schema page of the main database (page 1: the file header and the root of the
// schema) used to end the recorder with status 2 at start. The real recorder repairs it, keeps
// the damaged file, and stores what arrives meanwhile.
TEST_F(RecorderEndToEndTest, ADamagedSchemaPageIsRepairedAndTheRecorderStoresOn)
{
    createDatabaseWithoutRecords();
    {
        QFile file(folder.mainDatabase());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(16)) << "the salt before it stays";
        file.write(QByteArray(1024 - 16, '\xA5'));
    }
    startRecorder();
    ASSERT_TRUE(waitForRecordsTable(30000)) << "the recorder ended: " << recorder.exitCode();

    handOffConversation();

    ::kill(static_cast<pid_t>(recorder.processId()), SIGTERM);
    ASSERT_TRUE(recorder.waitForFinished(10000));
    EXPECT_EQ(recorder.exitCode(), 0);
    EXPECT_EQ(QDir(folder.dataFolder())
                  .entryList({QStringLiteral("MainDatabase.dbe.damaged-*")}, QDir::Files)
                  .size(),
              1);
    Database main(QStringLiteral("check"), TestProgramFolder::key());
    main.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
    EXPECT_EQ(main.selectValue(QStringLiteral("SELECT C0 FROM Users"))->toString(),
              QStringLiteral("Administrator"));
    EXPECT_EQ(main.selectValue(QStringLiteral("SELECT count(*) FROM Records"))->toInt(), 1);
}

TEST_F(RecorderEndToEndTest, RefusesToRunWithoutItsMainDatabase)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const auto run = runProgram(folder.path() + QStringLiteral("Calvetra"), {}, {}, 30000, env);
    EXPECT_FALSE(run.crashed);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains("MainDatabase.dbe")) << run.err.constData();
}

TEST_F(RecorderEndToEndTest, AnswersVersionAndHelpOnAConsoleWithoutADisplay)
{
    // No platform chosen and no display to reach: the answer must not need a window system.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    const struct
    {
        const char* argument;
        const char* answer;
    } cases[] = {{"--version", "Calvetra 2.5"}, {"--help", "--version"}, {"-h", "--help"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        const auto run = runProgram(folder.path() + QStringLiteral("Calvetra"),
                                    {QString::fromLatin1(c.argument)}, {}, 30000, env);
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, 0) << run.err.constData();
        EXPECT_TRUE(run.out.contains(c.answer)) << run.out.constData();
    }
}

} // namespace
