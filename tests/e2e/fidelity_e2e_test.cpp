// Not one sample lost: the real recorder on three real lines of the private sound server
// (tools/test-audio.sh, with its low-latency listener on every line's monitor, so that the
// sinks render in small blocks as a sound card does; the sinks line3, line4 and line7, which no
// test running beside this one uses). Each line plays its own seeded random
// signal of bursts and pauses for a little over five minutes, so that a five-minute boundary
// passes inside the speech of the continuous line; then what the archive stored (and the
// continuous line's open segment, in its work file) is matched sample by sample to what was
// played. The spoken-time prompts are the test's own: prompt i is 12 samples of value i + 1,
// below every sample of the signals.
#include "recorder/audio/lines/audiolines.h"
#include "recorder/audio/wave.h"
#include "tests/support/capturestreams.h"
#include "tests/support/linewaves.h"
#include "tests/support/programrun.h"
#include "tests/support/recorderprocess.h"
#include "tests/support/storedrecordings.h"
#include "tests/support/testprogramfolder.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <array>
#include <csignal>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

namespace {

constexpr int kRate = 8000;
// Prompt samples lie below this; every sample of a signal, and the silence 128 of a sink that
// plays nothing, at or above it.
constexpr int kSignalFloor = 40;
// The sound server may begin a new playback stream a few milliseconds late, with silence in
// place of its first samples; every signal begins with a pause longer than this.
constexpr qsizetype kLeadIn = 4000;

// A played signal: speech (samples 140 ... 255, level 9 or more) and pauses (noise 100 ... 134,
// level 4 at most, below the threshold of 5), every sample random so that each stretch of it
// is found at exactly one place.
struct Signal
{
    struct Span
    {
        qsizetype start;
        qsizetype end;
        bool speech;
    };

    void add(bool speech, int seconds)
    {
        const qsizetype start = samples.size();
        for (qsizetype i = 0; i < qsizetype(seconds) * kRate; ++i)
            samples.append(char(speech ? 140 + random.bounded(116) : 100 + random.bounded(35)));
        spans.push_back({start, samples.size(), speech});
    }
    int seconds() const { return int(samples.size() / kRate); }
    bool speechAt(qsizetype at) const
    {
        for (const Span& s : spans) {
            if (at >= s.start && at < s.end)
                return s.speech;
        }
        return false;
    }

    QRandomGenerator random;
    QByteArray samples;
    std::vector<Span> spans;
};

// Bursts of `minBurst` ... `maxBurst` seconds between pauses of 12 ... 18 s, until `untilS`.
void addBursts(Signal& signal, int untilS, int minBurst, int maxBurst)
{
    while (signal.seconds() + maxBurst + 18 < untilS) {
        signal.add(true, minBurst + int(signal.random.bounded(maxBurst - minBurst + 1)));
        signal.add(false, 12 + int(signal.random.bounded(7)));
    }
    if (signal.seconds() < untilS)
        signal.add(false, untilS - signal.seconds());
}

// A stretch of a kept recording, placed in the played signal: samples [start, end) of it (the
// silence of the sink before and after the signal lies outside 0 ... size).
struct Piece
{
    qsizetype start;
    qsizetype end;
    bool spokenBefore;
    bool recordingStart;
};

// Cuts `recording` (its samples) at the spoken-time prompts and places each stretch in
// `played`; a stretch that is not a copy of what was played is a failure.
std::vector<Piece> locate(const QByteArray& recording, const Signal& played, const char* what)
{
    std::vector<Piece> pieces;
    if (recording.size() <= 2)
        return pieces; // the template alone
    EXPECT_EQ(recording.left(2), QByteArray(2, char(128))) << what << ": no template in front";
    bool start = true;
    bool spoken = false;
    qsizetype at = 2;
    while (at < recording.size()) {
        if (quint8(recording[at]) < kSignalFloor) {
            spoken = true;
            ++at;
            continue;
        }
        qsizetype end = at;
        while (end < recording.size() && quint8(recording[end]) >= kSignalFloor)
            ++end;
        const QByteArray stretch = recording.mid(at, end - at);
        at = end;
        qsizetype loud = 0;
        while (loud < stretch.size() && stretch[loud] == char(128))
            ++loud;
        if (loud == stretch.size())
            continue; // the sink's silence only
        const qsizetype found = played.samples.indexOf(stretch.mid(loud, 48));
        if (found < 0) {
            ADD_FAILURE() << what << ": a stretch of " << stretch.size()
                          << " samples that was never played";
            continue;
        }
        const qsizetype base = found - loud;
        for (qsizetype j = 0; j < stretch.size(); ++j) {
            const qsizetype p = base + j;
            const char expected =
                p >= 0 && p < played.samples.size() ? played.samples[p] : char(128);
            const bool lateStart = p >= 0 && p < kLeadIn && stretch[j] == char(128);
            if (stretch[j] != expected && !lateStart) {
                ADD_FAILURE() << what << ": sample " << j << " of a stretch differs from sample "
                              << p << " played";
                break;
            }
        }
        pieces.push_back({base, base + stretch.size(), spoken, start});
        start = false;
        spoken = false;
    }
    return pieces;
}

// The pieces of one line, in order: none overlaps the one before (no sample stored twice),
// every sample of speech lies in them (`wholeBursts`: each burst in a single piece, with its
// start), and no spoken time stands between two samples of one stretch of speech.
void expectEverySpeechSampleOnce(const std::vector<Piece>& pieces, const Signal& played,
                                 bool wholeBursts, const char* what)
{
    for (size_t k = 1; k < pieces.size(); ++k) {
        EXPECT_GE(pieces[k].start, pieces[k - 1].end)
            << what << ": " << pieces[k - 1].end - pieces[k].start << " samples stored twice at "
            << pieces[k].start;
        if (pieces[k].spokenBefore && !pieces[k].recordingStart &&
            pieces[k].start == pieces[k - 1].end) {
            EXPECT_FALSE(played.speechAt(pieces[k].start) && played.speechAt(pieces[k].start - 1))
                << what << ": a spoken time inside the speech at sample " << pieces[k].start;
        }
    }
    for (const Signal::Span& span : played.spans) {
        if (!span.speech)
            continue;
        qsizetype covered = span.start;
        int holding = 0;
        for (const Piece& piece : pieces) {
            if (piece.end <= covered || piece.start > covered)
                continue;
            covered = piece.end;
            ++holding;
            if (covered >= span.end)
                break;
        }
        EXPECT_GE(covered, span.end)
            << what << ": " << span.end - covered << " samples of the burst at "
            << double(span.start) / kRate << " s are missing";
        if (wholeBursts) {
            EXPECT_EQ(holding, 1) << what << ": the burst at " << double(span.start) / kRate
                                  << " s is split";
        }
    }
}

class FidelityEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("CALVETRA_TEST_AUDIO"))
            GTEST_SKIP() << "no test audio lines (tools/test-audio.sh start DIR)";
        ASSERT_TRUE(RecorderProcess::copyPrograms(
            folder.path(), {QStringLiteral("Calvetra"), QStringLiteral("calvetra-admin")}));
        ASSERT_EQ(
            admin({QStringLiteral("init"), QStringLiteral("--password-file"), QStringLiteral("-")},
                  "pw\n")
                .exitCode,
            0);
        for (const auto& [name, value] :
             {std::pair{"Minim recording length", "10"}, std::pair{"Stop recording time", "5"},
              std::pair{"Start recording level", "5"}}) {
            ASSERT_EQ(admin({QStringLiteral("set"), QStringLiteral("integer"),
                             QString::fromLatin1(name), QString::fromLatin1(value)})
                          .exitCode,
                      0);
        }
        for (int n = 1; n <= 3; ++n) {
            const QString k = QString::number(n);
            const std::tuple<const char*, const char*, QString> settings[] = {
                {"string", "Device channel", kDevices[size_t(n - 1)]},
                {"boolean", "Record channel", QStringLiteral("true")},
                {"string", "ID Channel", QStringLiteral("10") + k},
                {"integer", "Type Channel", QString::number(kTypes[size_t(n - 1)])},
            };
            for (const auto& [type, name, value] : settings) {
                ASSERT_EQ(admin({QStringLiteral("set"), QString::fromLatin1(type),
                                 QString::fromLatin1(name) + k, value})
                              .exitCode,
                          0);
            }
        }
        // The test's prompts, for whichever language the recorder speaks.
        for (const char* language : {"0", "1"}) {
            const QString dir = folder.path() + QStringLiteral("Wavs/") + QLatin1String(language);
            ASSERT_TRUE(QDir().mkpath(dir));
            for (int i = 0; i < AudioLines::kPromptNames.size(); ++i) {
                TWave prompt;
                writeLineWave(prompt, QByteArray(12, char(i + 1)));
                prompt.SaveToFile(dir + u'/' + AudioLines::kPromptNames[i] + u".wav"_qs);
            }
        }
    }

    ProgramRun admin(const QStringList& args, const QByteArray& input = {})
    {
        return runProgram(folder.path() + QStringLiteral("calvetra-admin"), args, input);
    }

    static constexpr std::array<int, 3> kTypes{1, 0, 7}; // continuous 5 min, level, "Interior"
    // Sinks that no test running beside this one plays into.
    const std::array<QString, 3> kDevices{u"line3"_qs, u"line4"_qs, u"line7"_qs};
    TestProgramFolder folder;
};

TEST_F(FidelityEndToEndTest, ThreeLinesStoreEveryPlayedSampleOnceAcrossAFiveMinuteBoundary)
{
    QProcess recorder;
    ASSERT_TRUE(RecorderProcess::start(recorder, folder.path()));
    QElapsedTimer listening;
    listening.start();
    // While a stream is set up, the sound server may for a moment list it beside the one it
    // replaces; the count is taken once it has held at three for two reads in a row.
    int streams = 0;
    int steady = 0;
    while (steady < 2 && listening.elapsed() < 30000) {
        const int now = captureStreamsOf(recorder.processId());
        steady = now == 3 ? steady + 1 : 0;
        streams = now;
        QThread::msleep(100);
    }
    ASSERT_EQ(streams, 3) << "the lines never started capturing";

    // The next five-minute boundary after the recorder's start minute, far enough ahead for
    // the speech around it.
    const auto nextBoundary = [] {
        const QDateTime now = QDateTime::currentDateTime();
        const QTime t = now.time();
        const QDateTime hour(now.date(), QTime(t.hour(), 0));
        return hour.addSecs(qint64(t.minute() / 5 + 1) * 5 * 60);
    };
    QDateTime boundary = nextBoundary();
    if (QDateTime::currentDateTime().msecsTo(boundary) < 40000) {
        QThread::msleep(ulong(QDateTime::currentDateTime().msecsTo(boundary) + 1000));
        boundary = nextBoundary();
    }
    const int boundaryS = int(QDateTime::currentDateTime().msecsTo(boundary) / 1000);
    const int totalS = std::max(boundaryS + 35, 305);

    // Line 1: bursts, a 3 s call sign among pauses, speech across the boundary, and right
    // after it another 3 s call sign with silence around. Lines 2 and 3: bursts of 6 ... 15 s.
    std::array<Signal, 3> signals;
    for (int n = 0; n < 3; ++n)
        signals[size_t(n)].random.seed(quint32(101 + n));
    Signal& continuous = signals[0];
    continuous.add(false, 4);
    if (boundaryS > 60) {
        continuous.add(true, 3);
        continuous.add(false, 9);
    }
    addBursts(continuous, boundaryS - 25, 4, 12);
    continuous.add(true, boundaryS + 10 - continuous.seconds());
    continuous.add(false, 8);
    continuous.add(true, 3);
    continuous.add(false, 12);
    addBursts(continuous, totalS - 8, 4, 12);
    continuous.add(false, totalS - continuous.seconds());
    for (int n = 1; n < 3; ++n) {
        signals[size_t(n)].add(false, 3);
        addBursts(signals[size_t(n)], totalS, 6, 15);
    }

    std::array<QProcess, 3> players;
    for (int n = 0; n < 3; ++n) {
        const QString file = folder.path() + QStringLiteral("played%1.wav").arg(n + 1);
        TWave wave;
        writeLineWave(wave, signals[size_t(n)].samples);
        wave.SaveToFile(file);
        players[size_t(n)].start(QStringLiteral("paplay"),
                                 {QStringLiteral("-d"), kDevices[size_t(n)], file});
    }
    for (QProcess& player : players)
        ASSERT_TRUE(player.waitForStarted(5000));
    for (QProcess& player : players) {
        ASSERT_TRUE(player.waitForFinished((totalS + 60) * 1000));
        EXPECT_EQ(player.exitCode(), 0);
    }

    // The last bursts' runs end after their hang time; the queue pump stores them.
    const auto bursts = [](const Signal& s) {
        return size_t(std::count_if(s.spans.begin(), s.spans.end(),
                                    [](const Signal::Span& span) { return span.speech; }));
    };
    QElapsedTimer storing;
    storing.start();
    while (storing.elapsed() < 30000 &&
           (storedRecordings(folder, u"102"_qs).size() < bursts(signals[1]) ||
            storedRecordings(folder, u"103"_qs).size() < bursts(signals[2]) ||
            storedRecordings(folder, u"101"_qs).empty()))
        QThread::msleep(500);
    ::kill(static_cast<pid_t>(recorder.processId()), SIGTERM);
    ASSERT_TRUE(recorder.waitForFinished(15000));
    EXPECT_EQ(recorder.exitCode(), 0);

    // The continuous line: the segment the boundary closed, in the archive, then the open one
    // in its work file.
    const std::vector<StoredRecording> first = storedRecordings(folder, u"101"_qs);
    ASSERT_EQ(first.size(), 1u) << "the boundary closes the first segment";
    TWave stored;
    stored.setImage(first[0].audio);
    ASSERT_TRUE(stored.Valid());
    TWave open;
    open.LoadFromFile(folder.path() + QStringLiteral("Temp/Channel 1.wav"));
    std::vector<Piece> pieces = locate(stored.samples().toByteArray(), continuous, "line 1");
    ASSERT_FALSE(pieces.empty());
    const Piece lastBeforeBoundary = pieces.back();
    const std::vector<Piece> after = locate(open.samples().toByteArray(), continuous, "line 1");
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front().start, lastBeforeBoundary.end)
        << "samples missing (or, when negative, doubled) at the boundary";
    pieces.insert(pieces.end(), after.begin(), after.end());
    for (const Piece& piece : pieces) {
        if (piece.recordingStart) {
            EXPECT_TRUE(piece.spokenBefore) << "a continuous recording starts with its time";
        }
    }
    expectEverySpeechSampleOnce(pieces, continuous, false, "line 1");

    // The level-activated lines: one recording per burst, each burst whole with its start.
    for (int n = 1; n < 3; ++n) {
        SCOPED_TRACE(n + 1);
        const std::vector<StoredRecording> recordings =
            storedRecordings(folder, QStringLiteral("10%1").arg(n + 1));
        EXPECT_EQ(recordings.size(), bursts(signals[size_t(n)]));
        std::vector<Piece> all;
        for (const StoredRecording& r : recordings) {
            TWave audio;
            audio.setImage(r.audio);
            const std::vector<Piece> found =
                locate(audio.samples().toByteArray(), signals[size_t(n)], "level line");
            for (const Piece& piece : found)
                EXPECT_FALSE(piece.spokenBefore) << "a level-activated line speaks no time";
            all.insert(all.end(), found.begin(), found.end());
        }
        expectEverySpeechSampleOnce(all, signals[size_t(n)], true, "level line");
    }
}

} // namespace
