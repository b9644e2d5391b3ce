// The real recorder records real audio: a private PulseAudio's null sinks are its lines (see
// tools/test-audio.sh, which ./test.sh starts). The tests assume that rig with its low-latency
// listener on every line's monitor, so that the sinks render in small blocks as hardware does.
#include "recorder/audio/lines/runfile.h"
#include "recorder/audio/wave.h"
#include "shared/durationtext.h"
#include "shared/formatdt.h"
#include "tests/support/capturestreams.h"
#include "tests/support/linewaves.h"
#include "tests/support/programrun.h"
#include "tests/support/recorderprocess.h"
#include "tests/support/samplematch.h"
#include "tests/support/storedrecordings.h"
#include "tests/support/testprogramfolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTime>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

namespace {

const QString kSource = QStringLiteral(CALVETRA_SOURCE_DIR);

// 12 s of a sample conversation followed by 8 s of silence, in the line format.
QByteArray speechThenSilence(QByteArray* speech)
{
    TWave source;
    source.LoadFromFile(kSource + QStringLiteral("/data/demo/conversation1.wav"));
    *speech = source.samples().first(12 * 8000).toByteArray();
    TWave out;
    writeLineWave(out, *speech + QByteArray(8 * 8000, char(128)));
    return out.image();
}

class LinesEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("CALVETRA_TEST_AUDIO"))
            GTEST_SKIP() << "no test audio lines (tools/test-audio.sh start DIR)";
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
    // Line 1 level-activated on line1 ("101"), line 2 continuous of `continuousType` on line2
    // ("102").
    void twoLines(int continuousType)
    {
        for (const auto& [n, id, type] :
             {std::tuple{1, "101", 0}, std::tuple{2, "102", continuousType}}) {
            const QByteArray c = QByteArray::number(n);
            setting("string", QByteArray("Device channel" + c).constData(),
                    QStringLiteral("line") + QString::number(n));
            setting("boolean", QByteArray("Record channel" + c).constData(),
                    QStringLiteral("true"));
            setting("string", QByteArray("ID Channel" + c).constData(), QString::fromLatin1(id));
            setting("integer", QByteArray("Type Channel" + c).constData(), QString::number(type));
        }
    }

    void setting(const char* type, const char* name, const QString& value)
    {
        const auto run = admin(
            {QStringLiteral("set"), QString::fromLatin1(type), QString::fromLatin1(name), value});
        ASSERT_EQ(run.exitCode, 0) << name << run.err.constData();
    }

    std::vector<StoredRecording> recordingsOf(const QString& lineId)
    {
        return storedRecordings(folder, lineId);
    }

    // Until both lines of `recorder` capture.
    static bool waitForLines(const QProcess& recorder)
    {
        QElapsedTimer listening;
        listening.start();
        while (captureStreamsOf(recorder.processId()) < 2 && listening.elapsed() < 30000)
            QThread::msleep(100);
        return captureStreamsOf(recorder.processId()) >= 2;
    }

    QStringList dropFiles(const QString& prefix) const
    {
        return QDir(folder.path() + QStringLiteral("Messages"))
            .entryList({prefix + u'*'}, QDir::Files);
    }

    TestProgramFolder folder;
};

TEST_F(LinesEndToEndTest, SpeechOnALevelLineBecomesOneRecordingWhileAContinuousLineKeepsItsOwn)
{
    setting("integer", "Minim recording length", QStringLiteral("10"));
    setting("integer", "Stop recording time", QStringLiteral("5"));
    setting("integer", "Start recording level", QStringLiteral("5"));
    twoLines(1);

    QByteArray speech;
    const QString played = folder.path() + QStringLiteral("played.wav");
    {
        QFile f(played);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(speechThenSilence(&speech));
    }

    // The continuous line ends its segment at every fifth minute of the clock; one falling
    // inside the speech would split it between two segments. The run begins after such a
    // boundary when the next one is too close for the whole run (about a minute).
    const QTime clock = QTime::currentTime();
    const int toBoundaryS = (5 - clock.minute() % 5) * 60 - clock.second();
    if (toBoundaryS < 80)
        QThread::sleep(toBoundaryS + 1);

    QProcess recorder;
    ASSERT_TRUE(RecorderProcess::start(recorder, folder.path()));
    // Until both lines capture; the speech then falls into their first run, well before its
    // hang time of silence has passed.
    ASSERT_TRUE(waitForLines(recorder)) << "the lines never started capturing";
    QThread::msleep(1500);

    QProcess line1;
    QProcess line2;
    line1.start(QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("line1"), played});
    line2.start(QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("line2"), played});
    ASSERT_TRUE(line1.waitForFinished(40000));
    ASSERT_TRUE(line2.waitForFinished(40000));

    // The run ends after the hang time of silence and up to a buffer more; the queue pump then
    // stores the handed-off recording.
    QElapsedTimer waited;
    waited.start();
    while (recordingsOf(QStringLiteral("101")).empty() && waited.elapsed() < 30000)
        QThread::msleep(200);

    ::kill(static_cast<pid_t>(recorder.processId()), SIGTERM);
    ASSERT_TRUE(recorder.waitForFinished(15000));
    EXPECT_EQ(recorder.exitCode(), 0);

    // Exactly one recording of line 1, stored with its audio; its hand-off files are gone.
    const auto rows = recordingsOf(QStringLiteral("101"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].kind, QStringLiteral("0"));
    EXPECT_TRUE(rows[0].duration.startsWith(QStringLiteral("00:00:")));
    EXPECT_TRUE(dropFiles(QStringLiteral("M1_")).isEmpty());
    EXPECT_TRUE(dropFiles(QStringLiteral("A1_")).isEmpty());
    TWave recorded;
    recorded.setImage(rows[0].audio);
    ASSERT_TRUE(recorded.Valid());
    EXPECT_EQ(recorded.PCMFormat(), TPCMFormat::Mono8Bit8000Hz);
    EXPECT_GE(recorded.Length(), 12000);
    EXPECT_EQ(rows[0].duration, Calculeazadurata(recorded.Length()));
    EXPECT_GT(matchingShare(recorded.samples().toByteArray(), speech), 0.99);

    // The continuous line holds the same speech in its open segment, or (when a five-minute
    // boundary passed after the speech) stored it as a recording of its own.
    TWave line2Audio;
    const auto continuous = recordingsOf(QStringLiteral("102"));
    if (continuous.empty())
        line2Audio.LoadFromFile(folder.path() + QStringLiteral("Temp/Channel 2.wav"));
    else
        line2Audio.setImage(continuous[0].audio);
    EXPECT_GT(matchingShare(line2Audio.samples().toByteArray(), speech), 0.99);
}

// A conversation of 60 s on a level-activated and on a continuous line, and the recorder
// killed (SIGKILL) half-way through it: after the restart the level-activated line's stored
// recording, and the continuous line's segment, hold all of the conversation up to at most the
// last 10 s before the kill, once.
TEST_F(LinesEndToEndTest, AKillInTheMiddleOfAConversationLosesAtMostItsLastTenSeconds)
{
    setting("integer", "Minim recording length", QStringLiteral("10"));
    // Pauses inside the conversation must not end its run.
    setting("integer", "Stop recording time", QStringLiteral("30"));
    setting("integer", "Start recording level", QStringLiteral("5"));
    setting("integer", "Run save time", QStringLiteral("10"));
    twoLines(5);

    QByteArray conversation;
    for (const char* name : {"conversation1.wav", "conversation2.wav"}) {
        TWave part;
        part.LoadFromFile(kSource + QStringLiteral("/data/demo/") + QString::fromLatin1(name));
        conversation += part.samples().toByteArray();
    }
    ASSERT_GE(conversation.size(), 60 * 8000);
    conversation.truncate(60 * 8000);
    const QString played = folder.path() + QStringLiteral("conversation.wav");
    {
        TWave out;
        writeLineWave(out, conversation);
        QFile f(played);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(out.image());
    }

    QProcess recorder;
    ASSERT_TRUE(RecorderProcess::start(recorder, folder.path()));
    ASSERT_TRUE(waitForLines(recorder)) << "the lines never started capturing";
    QThread::msleep(1500);

    QProcess line1;
    QProcess line2;
    QElapsedTimer playing;
    line1.start(QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("line1"), played});
    line2.start(QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("line2"), played});
    ASSERT_TRUE(line1.waitForStarted(5000));
    ASSERT_TRUE(line2.waitForStarted(5000));
    playing.start();
    // Half-way, with a second for the sound server's own latency.
    QThread::msleep(31000);
    ::kill(static_cast<pid_t>(recorder.processId()), SIGKILL);
    ASSERT_TRUE(recorder.waitForFinished(10000));
    const qint64 killedAtMs = playing.elapsed();
    line1.kill();
    line2.kill();
    line1.waitForFinished(3000);
    line2.waitForFinished(3000);
    EXPECT_TRUE(recordingsOf(QStringLiteral("101")).empty()) << "stored before the kill";

    // The restart hands the captured part of the conversation off; the queue pump stores it.
    QProcess restarted;
    ASSERT_TRUE(RecorderProcess::start(restarted, folder.path()));
    QElapsedTimer waited;
    waited.start();
    while (recordingsOf(QStringLiteral("101")).empty() && waited.elapsed() < 40000)
        QThread::msleep(200);
    ::kill(static_cast<pid_t>(restarted.processId()), SIGTERM);
    ASSERT_TRUE(restarted.waitForFinished(15000));
    EXPECT_EQ(restarted.exitCode(), 0);

    // What must be there: the conversation from its start to 10 s before the kill.
    const qsizetype kept = qsizetype(std::min<qint64>(killedAtMs - 10000, 60000)) * 8;
    ASSERT_GT(kept, 15 * 8000);
    const QByteArray mustHold = conversation.left(kept);

    const auto rows = recordingsOf(QStringLiteral("101"));
    ASSERT_EQ(rows.size(), 1u) << "the run was handed off once";
    TWave recorded;
    recorded.setImage(rows[0].audio);
    ASSERT_TRUE(recorded.Valid());
    EXPECT_EQ(rows[0].duration, Calculeazadurata(recorded.Length()));
    EXPECT_GT(matchingShare(recorded.samples().toByteArray(), mustHold), 0.99)
        << "recording of " << recorded.Length() << " ms, killed " << killedAtMs
        << " ms into the conversation";
    EXPECT_LE(recorded.Length(), killedAtMs + 5000);

    TWave line2Audio;
    const auto continuous = recordingsOf(QStringLiteral("102"));
    if (continuous.empty())
        line2Audio.LoadFromFile(folder.path() + QStringLiteral("Temp/Channel 2.wav"));
    else
        line2Audio.setImage(continuous[0].audio);
    EXPECT_GT(matchingShare(line2Audio.samples().toByteArray(), mustHold), 0.99)
        << "segment of " << line2Audio.Length() << " ms";
    // Once: the part taken up after the kill is not in the segment twice.
    const QByteArray probe = mustHold.mid(8000, 400);
    const QByteArray segment = line2Audio.samples().toByteArray();
    EXPECT_EQ(segment.indexOf(probe), segment.lastIndexOf(probe));
    // After the normal close no run is left to be taken up again.
    EXPECT_FALSE(QFile::exists(folder.path() + QStringLiteral("Temp/Run 1.wav")));
    EXPECT_FALSE(QFile::exists(folder.path() + QStringLiteral("Temp/Run 2.wav")));
}

// A conversation on a level-activated line, the recorder killed (SIGKILL) a few seconds into
// it and started again at once while the conversation goes on: the part the kill left in the
// run file is shorter than the minimum length, and so may be the part after the restart, but
// the conversation as a whole is longer. Both parts are stored, once.
TEST_F(LinesEndToEndTest, AConversationGoingOnAcrossAKillKeepsItsPartsShorterThanTheMinimum)
{
    setting("integer", "Minim recording length", QStringLiteral("10"));
    setting("integer", "Stop recording time", QStringLiteral("5"));
    setting("integer", "Start recording level", QStringLiteral("5"));
    setting("integer", "Run save time", QStringLiteral("4"));
    setting("string", "Device channel1", QStringLiteral("line1"));
    setting("boolean", "Record channel1", QStringLiteral("true"));
    setting("string", "ID Channel1", QStringLiteral("101"));
    setting("integer", "Type Channel1", QStringLiteral("0"));

    // 18 s of speech, then silence for the hang time to end the run.
    TWave source;
    source.LoadFromFile(kSource + QStringLiteral("/data/demo/conversation1.wav"));
    TWave more;
    more.LoadFromFile(kSource + QStringLiteral("/data/demo/conversation2.wav"));
    const QByteArray speech =
        QByteArray(source.samples().toByteArray() + more.samples().toByteArray()).left(18 * 8000);
    ASSERT_EQ(speech.size(), 18 * 8000);
    const QString played = folder.path() + QStringLiteral("conversation.wav");
    {
        TWave out;
        writeLineWave(out, speech + QByteArray(8 * 8000, char(128)));
        QFile f(played);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(out.image());
    }
    const auto lineCaptures = [](const QProcess& recorder) {
        QElapsedTimer listening;
        listening.start();
        while (captureStreamsOf(recorder.processId()) < 1 && listening.elapsed() < 30000)
            QThread::msleep(50);
        return captureStreamsOf(recorder.processId()) >= 1;
    };

    QProcess recorder;
    ASSERT_TRUE(RecorderProcess::start(recorder, folder.path()));
    ASSERT_TRUE(lineCaptures(recorder)) << "the line never started capturing";
    QThread::msleep(1500);
    QProcess line1;
    QElapsedTimer playing;
    line1.start(QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("line1"), played});
    ASSERT_TRUE(line1.waitForStarted(5000));
    playing.start();
    QThread::msleep(8000);
    ::kill(static_cast<pid_t>(recorder.processId()), SIGKILL);
    ASSERT_TRUE(recorder.waitForFinished(10000));
    // What the kill left of the conversation: the run file, seconds behind; shorter than the
    // minimum length, or the test shows nothing.
    const auto left = RunFile::load(folder.path() + QStringLiteral("Temp/Run 1.wav"));
    ASSERT_TRUE(left) << "no run file after the kill";
    TWave leftRun;
    leftRun.setImage(left->image);
    const QByteArray takenUp = leftRun.samples().toByteArray();
    ASSERT_GT(takenUp.size(), 8000);
    ASSERT_LE(leftRun.Length(), 10000);

    QProcess restarted;
    ASSERT_TRUE(RecorderProcess::start(restarted, folder.path()));
    ASSERT_TRUE(lineCaptures(restarted)) << "the line never captured again";
    const qint64 capturingAgainMs = playing.elapsed();
    ASSERT_TRUE(line1.waitForFinished(40000));
    // The conversation has gone on after the restart for the test to mean anything: from a
    // second and a half after the line captured again to the end of the speech.
    const qsizetype resumed = qsizetype(capturingAgainMs + 1500) * 8;
    ASSERT_LT(resumed + 9000, speech.size()) << "the restart took too long";
    std::vector<StoredRecording> rows;
    const auto bestShare = [&rows](const QByteArray& expected) {
        double best = 0;
        for (const StoredRecording& row : rows) {
            TWave recorded;
            recorded.setImage(row.audio);
            best = std::max(best, matchingShare(recorded.samples().toByteArray(), expected));
        }
        return best;
    };
    // The run after the restart ends after the hang time; the queue pump stores it.
    QElapsedTimer waited;
    waited.start();
    do {
        QThread::msleep(500);
        rows = recordingsOf(QStringLiteral("101"));
    } while (bestShare(speech.mid(resumed)) < 0.99 && waited.elapsed() < 30000);
    ::kill(static_cast<pid_t>(restarted.processId()), SIGTERM);
    ASSERT_TRUE(restarted.waitForFinished(15000));
    EXPECT_EQ(restarted.exitCode(), 0);

    rows = recordingsOf(QStringLiteral("101"));
    ASSERT_FALSE(rows.empty()) << "the conversation was dropped";
    QByteArray stored;
    for (const StoredRecording& row : rows) {
        TWave recorded;
        recorded.setImage(row.audio);
        ASSERT_TRUE(recorded.Valid());
        EXPECT_EQ(row.duration, Calculeazadurata(recorded.Length()));
        stored += recorded.samples().toByteArray();
    }
    // The part taken up is stored whole, once; so is the part after the restart.
    const qsizetype at = stored.indexOf(takenUp);
    EXPECT_GE(at, 0) << "the part before the kill (" << leftRun.Length() << " ms) is not stored";
    EXPECT_EQ(at, stored.lastIndexOf(takenUp));
    EXPECT_GT(bestShare(speech.mid(resumed)), 0.99)
        << "the part after the restart, captured again " << capturingAgainMs << " ms in";
    const QByteArray probe = speech.mid(resumed + 1000, 400);
    EXPECT_EQ(stored.indexOf(probe), stored.lastIndexOf(probe));
    EXPECT_FALSE(QFile::exists(folder.path() + QStringLiteral("Temp/Run 1.wav")));
}

} // namespace
