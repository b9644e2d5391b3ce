// The real recorder restarting itself through the real launcher `Start` of the build, on the
// lines of the private sound server (tools/test-audio.sh): at a scheduled hour, and after a
// capture device failed because its sink was unloaded. The launcher counts down (the shortest
// countdowns it allows) and starts the recorder again.
#include "recorder/audio/wave.h"
#include "shared/formatdt.h"
#include "tests/support/capturestreams.h"
#include "tests/support/folderprocesses.h"
#include "tests/support/linewaves.h"
#include "tests/support/programrun.h"
#include "tests/support/recorderprocess.h"
#include "tests/support/testprogramfolder.h"
#include "tests/support/waituntil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

class RestartEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("CALVETRA_TEST_AUDIO"))
            GTEST_SKIP() << "no test audio lines (tools/test-audio.sh start DIR)";
        ASSERT_TRUE(RecorderProcess::copyPrograms(
            folder.path(), {QStringLiteral("Calvetra"), QStringLiteral("Start"),
                            QStringLiteral("calvetra-admin")}));
        // The delivered texts, which the admin tool puts into the main database.
        ASSERT_TRUE(QFile::copy(QStringLiteral(CALVETRA_PROGRAM_DIR "/Data/translate.tsv"),
                                folder.dataFolder() + QStringLiteral("translate.tsv")));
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
        // The launcher and the recorder it started are no children of this test.
        for (const char* program : {"Start", "Calvetra"}) {
            for (const qint64 pid :
                 FolderProcesses::running(folder.path() + QString::fromLatin1(program)))
                FolderProcesses::stop(pid);
        }
        for (QProcess* p : {&first, &player}) {
            p->kill();
            p->waitForFinished(3000);
        }
        if (!unloadedSinkArguments.isEmpty()) {
            pactl(QStringList{QStringLiteral("load-module"), QStringLiteral("module-null-sink")} +
                  unloadedSinkArguments);
            restoreRigListeners();
        }
    }

    // The sound server moved the rig's listener of an unloaded sink to another source: the
    // rig puts a new one on the sink that is back, so that the sink renders in small blocks
    // again for the tests after this one.
    static void restoreRigListeners()
    {
        runProgram(QStringLiteral("bash"),
                   {QStringLiteral(CALVETRA_SOURCE_DIR "/tools/test-audio.sh"),
                    QStringLiteral("start"), qEnvironmentVariable("CALVETRA_TEST_AUDIO")});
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
    // The command line of the folder's launcher, once it runs (none after `timeoutMs`).
    std::optional<QStringList> launcherArguments(int timeoutMs)
    {
        std::optional<QStringList> args;
        waitUntil(
            [&] {
                const auto pids = FolderProcesses::running(folder.path() + QStringLiteral("Start"));
                if (!pids.isEmpty())
                    args = FolderProcesses::arguments(pids.front());
                return args.has_value();
            },
            timeoutMs);
        return args;
    }
    // The recorder the launcher started: its process id once it captures on `streams` lines.
    qint64 restartedRecorder(int streams, int timeoutMs)
    {
        qint64 pid = 0;
        waitUntil(
            [&] {
                const auto pids =
                    FolderProcesses::running(folder.path() + QStringLiteral("Calvetra"));
                pid = pids.isEmpty() ? 0 : pids.front();
                return pid != 0 && captureStreamsOf(pid) >= streams;
            },
            timeoutMs);
        return pid;
    }
    // The restarts in the audit trail, by cause.
    QStringList auditedRestarts()
    {
        QStringList causes;
        const auto run = admin({QStringLiteral("audit")});
        for (const QString& row : QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList fields = row.split(u'\t');
            if (fields.size() > 4 && fields[3] == QStringLiteral("restart"))
                causes << fields[2] + u'/' + fields[4];
        }
        return causes;
    }

    // `underUnit`: started as the systemd user unit starts it (CALVETRA_SUPERVISOR=systemd).
    void startFirstRecorder(int streams, bool underUnit = false)
    {
        if (underUnit) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("CALVETRA_SUPERVISOR"), QStringLiteral("systemd"));
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            first.setProcessEnvironment(env);
            first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            first.start(folder.path() + QStringLiteral("Calvetra"), {});
            ASSERT_TRUE(first.waitForStarted(10000));
        } else {
            ASSERT_TRUE(RecorderProcess::start(first, folder.path()));
        }
        ASSERT_TRUE(
            waitUntil([&] { return captureStreamsOf(first.processId()) >= streams; }, 30000))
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
    // The line's segments end at every fifth minute of the clock: one within the first
    // recorder's run (its start-up, the speech, up to a minute until the tick) would close the
    // segment that holds the speech. The run begins after such a boundary instead.
    const QTime clock = QTime::currentTime();
    const int toBoundaryS = (5 - clock.minute() % 5) * 60 - clock.second();
    if (toBoundaryS < 95)
        QThread::sleep(toBoundaryS + 1);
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
    EXPECT_EQ(launcherArguments(5000),
              (QStringList{QStringLiteral("RESTART"), QStringLiteral("10")}));
    EXPECT_EQ(auditedRestarts(), QStringList{QStringLiteral("Calvetra/scheduled")});
    const QString stateBefore = QString::fromUtf8([&] {
        QFile f(folder.path() + QStringLiteral("Temp/Records.ini"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }());
    TWave segment;
    segment.LoadFromFile(folder.path() + QStringLiteral("Temp/Channel 7.wav"));
    EXPECT_GE(segment.Length(), 11000) << "the speech was saved with the segment at the close";

    // After the launcher's 10 s the recorder is back and listening; its segment starts when
    // the first one's did.
    const qint64 pid = restartedRecorder(1, 45000);
    ASSERT_NE(pid, 0) << "it did not come back";
    QThread::msleep(2000);
    ASSERT_EQ(::kill(pid_t(pid), SIGTERM), 0);
    ASSERT_TRUE(FolderProcesses::waitGone(pid, 15000));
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
    line(7, "line7", "107", 0);
    line(8, "line8", "108", 0);
    // "RESTART" alone is a plain start of the launcher, with the countdown of "Delay open":
    // 2 s, in which line 7's sink comes back.
    setting("integer", QStringLiteral("Delay open"), QStringLiteral("2"));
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
    EXPECT_EQ(launcherArguments(5000), QStringList{QStringLiteral("RESTART")});
    // The sink is back before the new recorder opens its devices.
    ASSERT_EQ(pactl(QStringList{QStringLiteral("load-module"), QStringLiteral("module-null-sink")} +
                    unloadedSinkArguments)
                  .exitCode,
              0);
    unloadedSinkArguments.clear();
    restoreRigListeners();

    // The recorder is back on both lines and stores line 8's conversation, cut at the restart.
    EXPECT_NE(restartedRecorder(2, 30000), 0) << "it did not come back on both lines";
    EXPECT_TRUE(waitUntil([&] { return !storedRecordings("108").isEmpty(); }, 60000))
        << "line 8's conversation was not stored";
    EXPECT_EQ(auditedRestarts(), QStringList{QStringLiteral("Calvetra/audio watchdog")});
}

TEST_F(RestartEndToEndTest, UnderItsUnitTheWatchdogEndsTheRecorderWithTheUnitsRestartStatus)
{
    line(7, "line7", "107", 0);
    // No launcher: under the unit it is not the way back.
    ASSERT_TRUE(QFile::remove(folder.path() + QStringLiteral("Start")));
    ASSERT_NO_FATAL_FAILURE(startFirstRecorder(1, true));
    ASSERT_NO_FATAL_FAILURE(speak("line7", 6));
    QThread::msleep(8000); // the conversation ends and is handed off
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

    // The watchdog's restart: the full shutdown, then status 75, on which the unit (here:
    // this test) starts the recorder again.
    ASSERT_TRUE(first.waitForFinished(40000)) << "the watchdog did not end the recorder";
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 75);
    EXPECT_EQ(auditedRestarts(), QStringList{QStringLiteral("Calvetra/audio watchdog")});
    EXPECT_TRUE(FolderProcesses::running(folder.path() + QStringLiteral("Calvetra")).isEmpty());
    ASSERT_EQ(pactl(QStringList{QStringLiteral("load-module"), QStringLiteral("module-null-sink")} +
                    unloadedSinkArguments)
                  .exitCode,
              0);
    unloadedSinkArguments.clear();
    ASSERT_NO_FATAL_FAILURE(startFirstRecorder(1, true));
    EXPECT_TRUE(waitUntil([&] { return !storedRecordings("107").isEmpty(); }, 30000))
        << "the conversation before the restart was not stored";
}

} // namespace
