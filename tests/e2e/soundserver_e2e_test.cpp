// The real recorder while its sound server dies: a private PulseAudio of this test alone (its
// own folder, so that the tests sharing the rig's server are not touched) is killed in the
// middle of a conversation on a level-activated and on a continuous line, and started again.
// The lines fail with an event, are opened again by their retries, and record again; the
// conversation before the kill is kept. The launcher is not in the program folder, so the
// watchdog leaves the recorder up: what brings the lines back is their own retry.
#include "recorder/archive/archivepaths.h"
#include "recorder/archive/dayarchive.h"
#include "recorder/audio/lines/linestatustexts.h"
#include "recorder/audio/wave.h"
#include "shared/database.h"
#include "shared/formatdt.h"
#include "tests/support/linewaves.h"
#include "tests/support/programrun.h"
#include "tests/support/recorderprocess.h"
#include "tests/support/samplematch.h"
#include "tests/support/testprogramfolder.h"
#include "tests/support/waituntil.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QString kSource = QStringLiteral(CALVETRA_SOURCE_DIR);

// tools/test-audio.sh below a folder of this test: started, killed (SIGKILL, by the pid file
// of that folder only) and started again.
class OwnSoundServer
{
public:
    explicit OwnSoundServer(QString folder) : m_folder(std::move(folder)) {}
    ~OwnSoundServer() { script(QStringLiteral("stop")); }
    OwnSoundServer(const OwnSoundServer&) = delete;
    OwnSoundServer& operator=(const OwnSoundServer&) = delete;

    bool start()
    {
        const ProgramRun run = script(QStringLiteral("start"));
        if (run.exitCode != 0)
            return false;
        m_env = QProcessEnvironment::systemEnvironment();
        for (const QByteArray& line : run.out.split('\n')) {
            if (!line.startsWith("export "))
                continue;
            const QString assignment = QString::fromUtf8(line.mid(7));
            const qsizetype equals = assignment.indexOf(u'=');
            m_env.insert(assignment.left(equals), assignment.mid(equals + 1));
        }
        return m_env.contains(QStringLiteral("PULSE_SERVER"));
    }
    bool kill()
    {
        QFile pidFile(m_folder + QStringLiteral("/pulseaudio.pid"));
        if (!pidFile.open(QIODevice::ReadOnly))
            return false;
        const pid_t pid = pid_t(pidFile.readAll().trimmed().toLong());
        if (pid <= 0 || ::kill(pid, SIGKILL) != 0)
            return false;
        return waitUntil([pid] { return ::kill(pid, 0) != 0; }, 5000);
    }
    const QProcessEnvironment& env() const { return m_env; }
    ProgramRun pactl(const QStringList& args) const
    {
        return runProgram(QStringLiteral("pactl"), args, {}, 10000, m_env);
    }

private:
    ProgramRun script(const QString& command) const
    {
        return runProgram(QStringLiteral("bash"),
                          {kSource + QStringLiteral("/tools/test-audio.sh"), command, m_folder}, {},
                          60000);
    }

    QString m_folder;
    QProcessEnvironment m_env;
};

class SoundServerEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("CALVETRA_TEST_AUDIO"))
            GTEST_SKIP() << "no test audio (tools/test-audio.sh start DIR)";
        ASSERT_TRUE(server.start()) << "the test's own sound server did not start";
        ASSERT_TRUE(RecorderProcess::copyPrograms(
            folder.path(), {QStringLiteral("Calvetra"), QStringLiteral("calvetra-admin")}));
        const auto init = runProgram(
            folder.path() + QStringLiteral("calvetra-admin"),
            {QStringLiteral("init"), QStringLiteral("--password-file"), QStringLiteral("-")},
            "pw\n");
        ASSERT_EQ(init.exitCode, 0) << init.err.constData();
        setting("integer", "Minim recording length", QStringLiteral("10"));
        setting("integer", "Stop recording time", QStringLiteral("5"));
        setting("integer", "Start recording level", QStringLiteral("5"));
        // Line 1 level-activated, line 2 continuous of 60 minutes.
        for (const auto& [n, type] : {std::pair{1, 0}, std::pair{2, 5}}) {
            const QByteArray c = QByteArray::number(n);
            setting("string", "Device channel" + c, QStringLiteral("line") + QString::number(n));
            setting("boolean", "Record channel" + c, QStringLiteral("true"));
            setting("string", "ID Channel" + c, QStringLiteral("10") + QString::number(n));
            setting("integer", "Type Channel" + c, QString::number(type));
        }
    }

    void TearDown() override
    {
        for (QProcess* p : {&recorder, &keepAlive1, &keepAlive2, &player1, &player2}) {
            p->kill();
            p->waitForFinished(5000);
        }
    }

    void setting(const char* type, const QByteArray& name, const QString& value)
    {
        const auto run = runProgram(
            folder.path() + QStringLiteral("calvetra-admin"),
            {QStringLiteral("set"), QString::fromLatin1(type), QString::fromUtf8(name), value});
        ASSERT_EQ(run.exitCode, 0) << name.constData() << run.err.constData();
    }

    // Readers that keep the two sources running, so that a capture stream opened on them
    // delivers at once (a fresh source takes a second or more).
    void keepSourcesRunning()
    {
        for (auto [reader, source] :
             {std::pair{&keepAlive1, "line1.monitor"}, std::pair{&keepAlive2, "line2.monitor"}}) {
            reader->kill();
            reader->waitForFinished(3000);
            reader->setProcessEnvironment(server.env());
            reader->setStandardOutputFile(QProcess::nullDevice());
            reader->start(QStringLiteral("parec"),
                          {QStringLiteral("-d"), QString::fromLatin1(source),
                           QStringLiteral("--latency-msec=50")});
            ASSERT_TRUE(reader->waitForStarted(5000));
        }
    }

    int captureStreams() const
    {
        return int(server
                       .pactl({QStringLiteral("list"), QStringLiteral("short"),
                               QStringLiteral("source-outputs")})
                       .out.count('\n'));
    }

    // Plays `samples` into the sinks of both lines, in the background.
    void speak(const QByteArray& samples, const QString& name)
    {
        TWave wave;
        writeLineWave(wave, samples);
        const QString file = folder.path() + name;
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(wave.image());
        f.close();
        for (auto [player, sink] : {std::pair{&player1, "line1"}, std::pair{&player2, "line2"}}) {
            player->setProcessEnvironment(server.env());
            player->start(QStringLiteral("paplay"),
                          {QStringLiteral("-d"), QString::fromLatin1(sink), file});
            ASSERT_TRUE(player->waitForStarted(5000));
        }
    }

    // The lines the recorder's line watch wrote (its events go to the console too).
    QStringList lineEvents() const
    {
        QFile log(errorFile);
        if (!log.open(QIODevice::ReadOnly))
            return {};
        QStringList events;
        for (const QByteArray& line : log.readAll().split('\n')) {
            if (line.startsWith("Line watch: "))
                events << QString::fromUtf8(line.mid(12));
        }
        return events;
    }
    // Whether an event of one of `ids` names line `n` (identifier 10n, device linen). The
    // main database holds no translation table, so an event is its id and its values.
    bool hasEvent(const QStringList& ids, int n) const
    {
        const QString names = QStringLiteral(" %1 10%1 line%1").arg(n);
        for (const QString& event : lineEvents()) {
            for (const QString& id : ids) {
                if (event.startsWith(id + names))
                    return true;
            }
        }
        return false;
    }

    // The audio of line `lineId`'s stored recordings, in the order stored.
    std::vector<QByteArray> storedAudio(const QString& lineId)
    {
        std::vector<QByteArray> out;
        try {
            Database main(QStringLiteral("check"), TestProgramFolder::key());
            main.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
            const ArchivePaths paths(folder.path() + QStringLiteral("Records/"));
            for (const auto& row : main.select(
                     QStringLiteral("SELECT C1, C9 FROM Records WHERE C12 = ? ORDER BY CNP"),
                     {lineId})) {
                const auto file =
                    paths.attachmentArchive(*FormatDT::parseDate(row[0].toString()), lineId);
                Database archive(QStringLiteral("check"), TestProgramFolder::key());
                if (!DayArchive::openForReading(archive, file.file, file.table))
                    continue;
                TWave wave;
                wave.setImage(archive
                                  .selectValue(QStringLiteral("SELECT C1 FROM ") + file.table +
                                                   QStringLiteral(" WHERE C0 = ?"),
                                               {row[1]})
                                  .value_or(QVariant())
                                  .toByteArray());
                out.push_back(wave.samples().toByteArray());
            }
        } catch (const DatabaseError&) {
        }
        return out;
    }

    QTemporaryDir audioDir;
    OwnSoundServer server{audioDir.path() + QStringLiteral("/audio")};
    TestProgramFolder folder;
    QString errorFile = folder.path() + QStringLiteral("recorder.err");
    QProcess recorder;
    QProcess keepAlive1;
    QProcess keepAlive2;
    QProcess player1;
    QProcess player2;
};

TEST_F(SoundServerEndToEndTest, KilledMidConversationTheLinesFailAndRecordAgainWhenItIsBack)
{
    QByteArray speech;
    for (const char* name : {"conversation1.wav", "conversation2.wav"}) {
        TWave part;
        part.LoadFromFile(kSource + QStringLiteral("/data/demo/") + QString::fromLatin1(name));
        speech += part.samples().toByteArray();
    }
    ASSERT_GE(speech.size(), 20 * 8000);
    const QByteArray before = speech.left(20 * 8000);
    // What is said once the lines are back: a sound unlike the speech, with no pause.
    const QByteArray after = distinctSamples(12 * 8000);

    ASSERT_NO_FATAL_FAILURE(keepSourcesRunning());
    QProcessEnvironment env = server.env();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    recorder.setProcessEnvironment(env);
    recorder.setStandardErrorFile(errorFile);
    recorder.start(folder.path() + QStringLiteral("Calvetra"), {});
    ASSERT_TRUE(recorder.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return captureStreams() >= 4; }, 30000))
        << "the lines never started capturing";
    QThread::msleep(1500); // a fresh stream delivers its first audio late

    // The sound server dies 13 s into a conversation of 20 s.
    QElapsedTimer playing;
    ASSERT_NO_FATAL_FAILURE(speak(before, QStringLiteral("before.wav")));
    playing.start();
    QThread::msleep(13000);
    const qint64 killedAtMs = playing.elapsed();
    ASSERT_TRUE(server.kill());
    for (QProcess* p : {&player1, &player2, &keepAlive1, &keepAlive2})
        p->waitForFinished(5000);

    // Both lines fail, each with its event, within the stall time and a retry.
    const QStringList failures{LineStatusTexts::kDeviceError, LineStatusTexts::kStalled};
    EXPECT_TRUE(waitUntil([&] { return hasEvent(failures, 1) && hasEvent(failures, 2); }, 10000))
        << qPrintable(lineEvents().join(u'\n'));
    ASSERT_EQ(recorder.state(), QProcess::Running) << "the recorder stays up";

    // Back: both lines record again within 20 s, each with its event.
    QThread::msleep(2000);
    ASSERT_TRUE(server.start()) << "the sound server did not start again";
    ASSERT_NO_FATAL_FAILURE(keepSourcesRunning());
    EXPECT_TRUE(waitUntil(
        [&] {
            return hasEvent({LineStatusTexts::kBack}, 1) && hasEvent({LineStatusTexts::kBack}, 2);
        },
        20000))
        << qPrintable(lineEvents().join(u'\n'));
    ASSERT_TRUE(waitUntil([&] { return captureStreams() >= 4; }, 10000))
        << "the lines do not capture";

    // What was said before the kill is stored (line 1) or in the open segment (line 2); what
    // is said now is recorded too.
    QThread::msleep(1500);
    ASSERT_NO_FATAL_FAILURE(
        speak(after + QByteArray(8 * 8000, char(128)), QStringLiteral("after.wav")));
    ASSERT_TRUE(player1.waitForFinished(40000));
    ASSERT_TRUE(player2.waitForFinished(40000));
    EXPECT_TRUE(waitUntil([&] { return storedAudio(QStringLiteral("101")).size() >= 2; }, 40000));
    ::kill(pid_t(recorder.processId()), SIGTERM);
    ASSERT_TRUE(recorder.waitForFinished(20000));
    EXPECT_EQ(recorder.exitCode(), 0);

    // Up to two seconds before the kill: the player's and the sound server's latency.
    const QByteArray untilKill = before.left(qsizetype(killedAtMs - 2000) * 8);
    const auto line1 = storedAudio(QStringLiteral("101"));
    ASSERT_EQ(line1.size(), 2u);
    EXPECT_GT(matchingShare(line1[0], untilKill), 0.95)
        << "recording of " << line1[0].size() / 8 << " ms, killed " << killedAtMs << " ms in";
    // A line stops and opens its device again after every hang time of silence, and what comes
    // in between is not captured: the sound may begin in such a gap.
    EXPECT_GT(matchingShare(line1[1], after), 0.85);

    // The continuous line: its open segment, after what an hour's boundary may have stored.
    QByteArray line2;
    for (const QByteArray& stored : storedAudio(QStringLiteral("102")))
        line2 += stored;
    TWave segment;
    segment.LoadFromFile(folder.path() + QStringLiteral("Temp/Channel 2.wav"));
    line2 += segment.samples().toByteArray();
    EXPECT_GT(matchingShare(line2, untilKill), 0.95)
        << "line 2 holds " << line2.size() / 8 << " ms";
    EXPECT_GT(matchingShare(line2, after), 0.85);
}

} // namespace
