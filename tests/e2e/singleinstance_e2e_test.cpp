// Real recorders on one program folder: its lock lets one run, whatever a second start sees.
#include "recorder/audio/wave.h"
#include "recorder/instance/endpointentry.h"
#include "recorder/instance/instancecheck.h"
#include "recorder/instance/instancelock.h"
#include "shared/database.h"
#include "tests/support/folderprocesses.h"
#include "tests/support/linewaves.h"
#include "tests/support/programrun.h"
#include "tests/support/recorderprocess.h"
#include "tests/support/testprogramfolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A recorder of the folder whose error output (its log) the test reads.
class LoggedRecorder
{
public:
    // `runtimeFolder`: the XDG_RUNTIME_DIR this start sees (the test's own when empty).
    bool start(const QString& folder, const QString& runtimeFolder = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (!runtimeFolder.isEmpty())
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
        m_process.setProcessEnvironment(env);
        m_process.start(folder + QStringLiteral("Calvetra"), {});
        return m_process.waitForStarted(10000);
    }

    // Waits until the log holds `text` (true) or the recorder ended or the time ran out.
    bool waitForLog(const char* text, int timeoutMs)
    {
        QElapsedTimer t;
        t.start();
        while (!m_log.contains(text) && t.elapsed() < timeoutMs) {
            if (m_process.state() != QProcess::Running) {
                m_log += m_process.readAllStandardError();
                break;
            }
            m_process.waitForReadyRead(100);
            m_log += m_process.readAllStandardError();
        }
        return m_log.contains(text);
    }

    bool finish(int timeoutMs)
    {
        const bool ended = m_process.waitForFinished(timeoutMs);
        m_log += m_process.readAllStandardError();
        return ended;
    }

    bool running() const { return m_process.state() == QProcess::Running; }
    void signal(int number) { ::kill(static_cast<pid_t>(m_process.processId()), number); }
    void terminate() { signal(SIGTERM); }
    void crash() { ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL); }

    QProcess& process() { return m_process; }
    const QByteArray& log() const { return m_log; }

private:
    QProcess m_process;
    QByteArray m_log;
};

class SingleInstanceEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RecorderProcess::copyPrograms(
            folder.path(), {QStringLiteral("Calvetra"), QStringLiteral("calvetra-admin")}));
        const auto init =
            admin({QStringLiteral("init"), QStringLiteral("--password-file"), QStringLiteral("-")},
                  "pw\n");
        ASSERT_EQ(init.exitCode, 0) << init.err.constData();
    }

    ProgramRun admin(const QStringList& args, const QByteArray& input = {})
    {
        return runProgram(folder.path() + QStringLiteral("calvetra-admin"), args, input);
    }

    // Rows of "Records" of the line `lineId`.
    size_t recordsOf(const QString& lineId)
    {
        try {
            Database main(QStringLiteral("check"), TestProgramFolder::key());
            main.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
            return main.select(QStringLiteral("SELECT CNP FROM Records WHERE C12 = ?"), {lineId})
                .size();
        } catch (const DatabaseError&) {
            return 0;
        }
    }

    bool waitForRecords(const QString& lineId, int timeoutMs)
    {
        QElapsedTimer t;
        t.start();
        while (recordsOf(lineId) == 0 && t.elapsed() < timeoutMs)
            QThread::msleep(200);
        return recordsOf(lineId) > 0;
    }

    // Starts `recorder` and waits until its window has run the start-up sequence, which comes
    // after the start-up check and creates "Records".
    void startPastItsCheck(LoggedRecorder& recorder)
    {
        {
            Database main(QStringLiteral("setup"), TestProgramFolder::key());
            main.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
            main.exec(QStringLiteral("DROP TABLE IF EXISTS \"Records\""));
        }
        ASSERT_TRUE(recorder.start(folder.path()));
        QElapsedTimer t;
        t.start();
        bool started = false;
        while (!started && t.elapsed() < 30000 && recorder.process().state() == QProcess::Running) {
            QThread::msleep(200);
            try {
                Database main(QStringLiteral("probe"), TestProgramFolder::key());
                main.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
                started = main.tableExists(QStringLiteral("Records"));
            } catch (const DatabaseError&) {
            }
        }
        ASSERT_TRUE(started) << recorder.log().constData();
    }

    TestProgramFolder folder;
};

constexpr const char* kTold = "asked this one to come to the front";
constexpr const char* kSecondEnds = "already runs for this program folder";
constexpr const char* kBroughtToFront = "it was brought to the front";

// Connections to an endpoint that never say a word, kept at `count` open: the endpoint drops
// silent peers after its read timeout, and they are opened again at every top-up.
class IdlePeers
{
public:
    IdlePeers(QString endpoint, int count) : m_endpoint(std::move(endpoint)), m_count(count) {}

    void topUp()
    {
        std::erase_if(m_peers, [](const std::unique_ptr<QLocalSocket>& s) {
            return s->state() != QLocalSocket::ConnectedState;
        });
        while (int(m_peers.size()) < m_count) {
            m_peers.push_back(std::make_unique<QLocalSocket>());
            m_peers.back()->connectToServer(m_endpoint);
            m_peers.back()->waitForConnected(1000);
        }
    }

private:
    QString m_endpoint;
    int m_count;
    std::vector<std::unique_ptr<QLocalSocket>> m_peers;
};

// The endpoint of the recorder holding `folder`, as a start finds it: the private folder its
// lock file names, the endpoint its entry there names.
QString endpointOfHolder(const QString& folder)
{
    const auto holder = InstanceLock::readHolder(folder + QStringLiteral("Data/"));
    if (!holder || !holder->privateFolder || holder->privateFolder->isEmpty())
        return {};
    const InstancePlace place{*holder->privateFolder, InstancePlace::keyOf(folder)};
    const auto endpoint = EndpointEntry(place, InstanceCheck::kIDApp).read(InstanceCheck::kNumeApp);
    return endpoint ? place.directory + *endpoint : QString();
}

// A runtime folder in which the guard's private folder cannot be made: "calvetra" is a file.
QString unusableRuntimeFolder(const QString& parent)
{
    const QString runtime = parent + QStringLiteral("unusable-runtime");
    QDir().mkpath(runtime);
    QFile blocker(runtime + QStringLiteral("/calvetra"));
    blocker.open(QIODevice::WriteOnly);
    return runtime;
}

TEST_F(SingleInstanceEndToEndTest, WhateverASecondStartSeesOnlyTheFirstRecorderRuns)
{
    const bool audio = !qEnvironmentVariableIsEmpty("CALVETRA_TEST_AUDIO");
    QProcess keepAlive;
    if (audio) {
        for (const auto& [type, name, value] :
             {std::tuple{"string", "Device channel1", "line1"},
              std::tuple{"boolean", "Record channel1", "true"},
              std::tuple{"string", "ID Channel1", "101"},
              std::tuple{"integer", "Type Channel1", "0"},
              std::tuple{"integer", "Minim recording length", "3"},
              std::tuple{"integer", "Stop recording time", "3"},
              std::tuple{"integer", "Start recording level", "5"}}) {
            const auto run = admin({QStringLiteral("set"), QString::fromLatin1(type),
                                    QString::fromLatin1(name), QString::fromLatin1(value)});
            ASSERT_EQ(run.exitCode, 0) << name << run.err.constData();
        }
        // Keeps the source running, so that the line's capture delivers at once.
        keepAlive.setStandardOutputFile(QProcess::nullDevice());
        keepAlive.start(QStringLiteral("parec"),
                        {QStringLiteral("-d"), QStringLiteral("line1.monitor"),
                         QStringLiteral("--latency-msec=50")});
        ASSERT_TRUE(keepAlive.waitForStarted(5000));
    }

    LoggedRecorder first;
    startPastItsCheck(first);
    const QString endpoint = endpointOfHolder(folder.path());
    ASSERT_FALSE(endpoint.isEmpty()) << "the first recorder did not say where it is";
    const QString recorderProgram = folder.path() + QStringLiteral("Calvetra");

    const struct
    {
        const char* name;
        QString runtimeFolder; // empty: the test's own
        int idlePeers;
        bool firstStopped; // SIGSTOP: it holds the lock and answers nothing
    } starts[] = {
        {"a plain second start", {}, 0, false},
        {"twenty idle connections held to the first's endpoint", {}, 20, false},
        {"another XDG_RUNTIME_DIR (ssh, sudo, cron)",
         folder.path() + QStringLiteral("other-runtime"), 0, false},
        {"a runtime folder the guard cannot use", unusableRuntimeFolder(folder.path()), 0, false},
        {"the first recorder stopped (SIGSTOP)", {}, 0, true},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        if (!start.runtimeFolder.isEmpty())
            QDir().mkpath(start.runtimeFolder);
        IdlePeers idle(endpoint, start.idlePeers);
        idle.topUp();
        if (start.firstStopped)
            first.signal(SIGSTOP);
        LoggedRecorder second;
        ASSERT_TRUE(second.start(folder.path(), start.runtimeFolder));
        QElapsedTimer waited;
        waited.start();
        while (!second.finish(100) && waited.elapsed() < 30000)
            idle.topUp();
        if (start.firstStopped)
            first.signal(SIGCONT);
        ASSERT_FALSE(second.running()) << "the second recorder did not end";
        EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.process().exitCode(), 0) << second.log().constData();
        EXPECT_TRUE(second.log().contains(kSecondEnds)) << second.log().constData();
        EXPECT_EQ(second.log().contains(kBroughtToFront), !start.firstStopped)
            << second.log().constData();
        EXPECT_TRUE(first.running());
        EXPECT_EQ(FolderProcesses::running(recorderProgram).size(), 1);
    }
    EXPECT_TRUE(first.waitForLog(kTold, 10000)) << first.log().constData();

    if (audio) {
        // The first records on: speech on its line becomes a stored recording.
        TWave source;
        source.LoadFromFile(QStringLiteral(CALVETRA_SOURCE_DIR "/data/demo/conversation1.wav"));
        TWave played;
        writeLineWave(played, source.samples().first(6 * 8000).toByteArray() +
                                  QByteArray(6 * 8000, char(128)));
        const QString file = folder.path() + QStringLiteral("played.wav");
        played.SaveToFile(file);
        QThread::msleep(1500);
        const auto play = runProgram(QStringLiteral("paplay"),
                                     {QStringLiteral("-d"), QStringLiteral("line1"), file});
        EXPECT_EQ(play.exitCode, 0) << play.err.constData();
        EXPECT_TRUE(waitForRecords(QStringLiteral("101"), 30000)) << first.log().constData();
        EXPECT_EQ(recordsOf(QStringLiteral("101")), 1u) << "one conversation, stored once";
    } else {
        // Without test audio, a hand-off placed into the drop folder shows that the first
        // goes on storing recordings.
        QFile source(QStringLiteral(CALVETRA_SOURCE_DIR "/data/demo/conversation3.wav"));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        const QString drop = folder.path() + QStringLiteral("Messages/");
        QFile audioFile(drop + QStringLiteral("A3_2024111009303000012345678.wav"));
        ASSERT_TRUE(audioFile.open(QIODevice::WriteOnly));
        audioFile.write(source.readAll());
        audioFile.close();
        QFile message(drop + QStringLiteral("M3_2024111009303000012345678.msg"));
        ASSERT_TRUE(message.open(QIODevice::WriteOnly));
        message.write("2024-11-09\r\n09:30:30\r\n103\r\n00:00:29\r\n0\r\n103\r\n"
                      "A3_2024111009303000012345678.wav\r\n\r\n");
        message.close();
        EXPECT_TRUE(waitForRecords(QStringLiteral("103"), 30000)) << first.log().constData();
    }

    first.terminate();
    ASSERT_TRUE(first.finish(15000));
    EXPECT_EQ(first.process().exitCode(), 0);
    if (audio) {
        keepAlive.kill();
        keepAlive.waitForFinished(3000);
    }
}

TEST_F(SingleInstanceEndToEndTest, AfterACrashOneOfTwoStartsAtOnceTakesThePlaceAtOnce)
{
    LoggedRecorder crashed;
    startPastItsCheck(crashed);
    const QString staleEndpoint = endpointOfHolder(folder.path());
    crashed.crash();
    ASSERT_TRUE(crashed.finish(10000));
    ASSERT_TRUE(QFileInfo::exists(staleEndpoint)) << "a kill -9 leaves its endpoint behind";

    // Two starts at once; one of them cannot use the usual runtime folder and makes its own.
    LoggedRecorder a;
    LoggedRecorder b;
    ASSERT_TRUE(a.start(folder.path()));
    ASSERT_TRUE(b.start(folder.path(), unusableRuntimeFolder(folder.path())));
    QElapsedTimer waited;
    waited.start();
    while (a.running() && b.running() && waited.elapsed() < 30000) {
        a.finish(100);
        b.finish(100);
    }
    ASSERT_NE(a.running(), b.running()) << "exactly one of them goes on:\n"
                                        << a.log().constData() << b.log().constData();
    LoggedRecorder& runs = a.running() ? a : b;
    LoggedRecorder& ended = a.running() ? b : a;
    EXPECT_EQ(ended.process().exitCode(), 0) << ended.log().constData();
    EXPECT_TRUE(ended.log().contains(kSecondEnds)) << ended.log().constData();
    if (&runs == &a) {
        // In the usual runtime folder: the crashed recorder's entry and endpoint are replaced.
        EXPECT_TRUE(runs.waitForLog("this one takes its place", 10000)) << runs.log().constData();
        EXPECT_FALSE(QFileInfo::exists(staleEndpoint)) << "the stale endpoint was removed";
    }

    // A third start finds it, wherever its endpoint is.
    LoggedRecorder third;
    ASSERT_TRUE(third.start(folder.path()));
    ASSERT_TRUE(third.finish(30000));
    EXPECT_TRUE(third.log().contains(kBroughtToFront)) << third.log().constData();
    EXPECT_TRUE(runs.waitForLog(kTold, 10000)) << runs.log().constData();

    runs.terminate();
    ASSERT_TRUE(runs.finish(15000));
    EXPECT_EQ(runs.process().exitCode(), 0);
}

TEST_F(SingleInstanceEndToEndTest, ARecorderWhoseProgramFolderCannotBeWrittenEndsAndSaysSo)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    // "Messages" is in the way as a file: nothing could be handed off.
    {
        QFile blocker(folder.path() + QStringLiteral("Messages"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    auto run = runProgram(folder.path() + QStringLiteral("Calvetra"), {}, {}, 30000, env);
    EXPECT_FALSE(run.crashed);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains("the program folder cannot be written")) << run.err.constData();
    EXPECT_TRUE(run.err.contains("Messages/")) << run.err.constData();
    ASSERT_TRUE(QFile::remove(folder.path() + QStringLiteral("Messages")));

    // A read-only program folder; root writes anywhere, so the recorder runs as another user.
    const QByteArray path = QFile::encodeName(folder.path());
    ASSERT_EQ(::chmod(path.constData(), 0555), 0);
    if (::geteuid() == 0)
        run = runProgram(QStringLiteral("setpriv"),
                         {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                          QStringLiteral("--clear-groups"),
                          folder.path() + QStringLiteral("Calvetra")},
                         {}, 30000, env);
    else
        run = runProgram(folder.path() + QStringLiteral("Calvetra"), {}, {}, 30000, env);
    ::chmod(path.constData(), 0755);
    EXPECT_FALSE(run.crashed);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains("the program folder cannot be written")) << run.err.constData();
    EXPECT_TRUE(run.err.contains("Permission denied")) << run.err.constData();
}

} // namespace
