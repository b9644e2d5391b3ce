// The real recorder restarting itself through the launcher, on the lines of the private sound
// server (tools/test-audio.sh): at a scheduled hour, and after a capture device failed because
// its sink was unloaded. The launcher is a stand-in script that notes its command line and
// starts the recorder again a moment later.
#include "recorder/audio/wave.h"
#include "shared/formatdt.h"
#include "tests/support/launcherstandin.h"
#include "tests/support/linewaves.h"
#include "tests/support/programrun.h"
#include "tests/support/recorderprocess.h"
#include "tests/support/testprogramfolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

namespace {

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QThread::msleep(200);
    }
    return true;
}

class RestartEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("CALVETRA_TEST_AUDIO"))
            GTEST_SKIP() << "no test audio lines (tools/test-audio.sh start DIR)";
        ASSERT_TRUE(RecorderProcess::copyPrograms(
            folder.path(), {QStringLiteral("Calvetra"), QStringLiteral("calvetra-admin")}));
        ASSERT_TRUE(LauncherStandIn::install(folder.path(), 1));
        const auto init =
            admin({QStringLiteral("init"), QStringLiteral("--password-file"), QStringLiteral("-")},
                  "pw\n");
        ASSERT_EQ(init.exitCode, 0) << init.err.constData();
        setting("integer", QStringLiteral("Minim recording length"), QStringLiteral("10"));
        setting("integer", QStringLiteral("Stop recording time"), QStringLiteral("5"));
        setting("integer", QStringLiteral("Start recording level"), QStringLiteral("5"));
    }

    void TearDown() override
    {
        // The recorder the stand-in started is no child of this test.
        QFile pidFile(folder.path() + QStringLiteral("Calvetra.pid"));
        if (pidFile.open(QIODevice::ReadOnly)) {
            const pid_t pid = pid_t(pidFile.readAll().trimmed().toInt());
            if (pid > 0 && ::kill(pid, SIGTERM) == 0)
                waitUntil([pid] { return ::kill(pid, 0) != 0; }, 15000);
        }
        for (QProcess* p : {&first, &player}) {
            p->kill();
            p->waitForFinished(3000);
        }
        if (!unloadedSinkArguments.isEmpty())
            pactl(QStringList{QStringLiteral("load-module"), QStringLiteral("module-null-sink")} +
                  unloadedSinkArguments);
    }

    ProgramRun admin(const QStringList& args, const QByteArray& input = {})
    {
        return runProgram(folder.path() + QStringLiteral("calvetra-admin"), args, input);
    }
    void setting(const char* type, const QString& name, const QString& value)
    {
        const auto run = admin({QStringLiteral("set"), QString::fromLatin1(type), name, value});
        ASSERT_EQ(run.exitCode, 0) << qPrintable(name) << run.err.constData();
    }
    void line(int n, const char* device, const char* id, int type)
    {
        const QString k = QString::number(n);
        setting("string", QStringLiteral("Device channel") + k, QString::fromLatin1(device));
        setting("boolean", QStringLiteral("Record channel") + k, QStringLiteral("true"));
        setting("string", QStringLiteral("ID Channel") + k, QString::fromLatin1(id));
        setting("integer", QStringLiteral("Type Channel") + k, QString::number(type));
    }
    static ProgramRun pactl(const QStringList& args)
    {
        return runProgram(QStringLiteral("pactl"), args);
    }
    // Capture streams open on the sound server.
    static int captureStreams()
    {
        return int(pactl({QStringLiteral("list"), QStringLiteral("short"),
                          QStringLiteral("source-outputs")})
                       .out.count('\n'));
    }
    // The recording ids stored for line `id` in "Records".
    QStringList storedRecordings(const char* id)
    {
        const auto run = admin({QStringLiteral("sql"), folder.mainDatabase(),
                                QStringLiteral("SELECT C9 FROM Records WHERE C12 = '%1'")
                                    .arg(QString::fromLatin1(id))});
        return QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts);
    }
    // Plays `seconds` of speech into sink `sink`, in the background.
    void speak(const char* sink, int seconds)
    {
        TWave wave;
        writeLineWave(wave, distinctSamples(qsizetype(seconds) * 8000));
        const QString file = folder.path() + QStringLiteral("speech.wav");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(wave.image());
        f.close();
        player.start(QStringLiteral("paplay"),
                     {QStringLiteral("-d"), QString::fromLatin1(sink), file});
        ASSERT_TRUE(player.waitForStarted(5000));
    }
    void startFirstRecorder(int streams)
    {
        ASSERT_TRUE(RecorderProcess::start(first, folder.path()));
        ASSERT_TRUE(waitUntil([&] { return captureStreams() >= streams; }, 30000))
            << "the lines never started capturing";
        QThread::msleep(1500); // a fresh stream delivers its first audio late
    }

    TestProgramFolder folder;
    QProcess first;
    QProcess player;
    QStringList unloadedSinkArguments;
};

TEST_F(RestartEndToEndTest, AScheduledRestartComesBackWithTheContinuousSegmentResumed)
{
    line(7, "line7", "107", 1); // continuous, 5 minutes
    const QDateTime now = QDateTime::currentDateTime();
    // This hour and the next, in case the first tick comes after the hour has turned.
    const int day = now.date().dayOfWeek();
    const QString d = QString::number(day);
    setting("boolean", QStringLiteral("Restart active"), QStringLiteral("true"));
    setting("boolean", QStringLiteral("Restart Day") + d, QStringLiteral("true"));
    setting("integer", QStringLiteral("Restart Time1Day") + d,
            QString::number(now.time().hour() + 1));
    setting("integer", QStringLiteral("Restart Time2Day") + d,
            QString::number(now.addSecs(3600).time().hour() + 1));
    setting("integer", QStringLiteral("Restart delay"), QStringLiteral("10"));
    setting("datetime", QStringLiteral("Last restart"), QStringLiteral("2000-01-01 00:00:00"));
    ASSERT_NO_FATAL_FAILURE(startFirstRecorder(1));
    ASSERT_NO_FATAL_FAILURE(speak("line7", 12));

    // The first minute tick restarts.
    ASSERT_TRUE(first.waitForFinished(90000)) << "no scheduled restart";
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(LauncherStandIn::waitForCalls(folder.path(), 1),
              QStringList{QStringLiteral("RESTART 10")});
    const QString stateBefore = QString::fromUtf8([&] {
        QFile f(folder.path() + QStringLiteral("Temp/Records.ini"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }());
    TWave segment;
    segment.LoadFromFile(folder.path() + QStringLiteral("Temp/Channel 7.wav"));
    EXPECT_GE(segment.Length(), 11000) << "the speech was saved with the segment at the close";

    // The recorder is back and listening; its segment starts when the first one's did.
    ASSERT_TRUE(waitUntil([&] { return captureStreams() >= 1; }, 30000)) << "it did not come back";
    QThread::msleep(2000);
    QFile pidFile(folder.path() + QStringLiteral("Calvetra.pid"));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const pid_t pid = pid_t(pidFile.readAll().trimmed().toInt());
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(waitUntil([pid] { return ::kill(pid, 0) != 0; }, 15000));
    QFile state(folder.path() + QStringLiteral("Temp/Records.ini"));
    ASSERT_TRUE(state.open(QIODevice::ReadOnly));
    if (storedRecordings("107").isEmpty()) {
        // No five-minute boundary passed: the same segment, with the speech of before the restart.
        EXPECT_EQ(QString::fromUtf8(state.readAll()), stateBefore);
        TWave resumed;
        resumed.LoadFromFile(folder.path() + QStringLiteral("Temp/Channel 7.wav"));
        EXPECT_TRUE(resumed.samples().toByteArray().startsWith(segment.samples().toByteArray()));
    }
}

TEST_F(RestartEndToEndTest, AnUnloadedSinkBringsTheRecorderBackAndTheOtherLinesConversationIsStored)
{
    // The recorder comes back 3 s after the launcher was started, with line 7's sink back.
    ASSERT_TRUE(LauncherStandIn::install(folder.path(), 3));
    line(7, "line7", "107", 0);
    line(8, "line8", "108", 0);
    // The launcher's own countdown of a plain start is short here.
    setting("integer", QStringLiteral("Delay open"), QStringLiteral("0"));
    ASSERT_NO_FATAL_FAILURE(startFirstRecorder(2));

    // A conversation on line 8 that is still going on when line 7's sink goes away.
    ASSERT_NO_FATAL_FAILURE(speak("line8", 40));
    QThread::msleep(12000);
    const auto modules =
        QString::fromUtf8(
            pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")}).out)
            .split(u'\n');
    QString line7Module;
    for (const QString& m : modules) {
        if (m.contains(QStringLiteral("sink_name=line7 "))) {
            line7Module = m.section(u'\t', 0, 0);
            unloadedSinkArguments = m.section(u'\t', 2, 2).split(u' ', Qt::SkipEmptyParts);
        }
    }
    ASSERT_FALSE(line7Module.isEmpty()) << qPrintable(modules.join(u'\n'));
    ASSERT_EQ(pactl({QStringLiteral("unload-module"), line7Module}).exitCode, 0);

    // About 15 s later the watchdog restarts the recorder through the launcher.
    ASSERT_TRUE(first.waitForFinished(40000)) << "the watchdog did not end the recorder";
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(LauncherStandIn::waitForCalls(folder.path(), 1),
              QStringList{QStringLiteral("RESTART")});
    // The sink is back before the new recorder opens its devices.
    ASSERT_EQ(pactl(QStringList{QStringLiteral("load-module"), QStringLiteral("module-null-sink")} +
                    unloadedSinkArguments)
                  .exitCode,
              0);
    unloadedSinkArguments.clear();

    // The restarted recorder stores line 8's conversation, cut at the restart.
    EXPECT_TRUE(waitUntil([&] { return !storedRecordings("108").isEmpty(); }, 60000))
        << "line 8's conversation was not stored";
}

} // namespace
