// The line's decisions, driven level event by level event with a manual clock. The recorder's
// device stays closed; each test fills the recorder's wave with the run it "captured".
#include "recorder/archive/recordids.h"
#include "recorder/audio/device/audiorecorder.h"
#include "recorder/audio/lines/linefiles.h"
#include "recorder/audio/lines/linerecorder.h"
#include "recorder/audio/lines/segmentappend.h"
#include "recorder/audio/linetemplate.h"
#include "recorder/audio/wavecollection.h"
#include "recorder/base/runningconfig.h"
#include "tests/support/linewaves.h"
#include "tests/support/manualclock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr int kBytesPerSecond = 8000;

// A sample value per level: level L of the line format has peak 128 + L * 127 / 100.
char sampleFor(int level)
{
    return static_cast<char>(128 + (level * 127 + 99) / 100);
}

class LineHarness : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(work);
        QDir().mkpath(drop);
        silentTemplate.Wave().setImage(lineTemplateImage());
        // Prompt i is one sample of value i, so a segment shows which prompts it got.
        for (int i = 0; i < 28; ++i) {
            TWave& w = prompts.Waves().Add().Wave();
            writeLineWave(w, QByteArray(1, static_cast<char>(i)));
        }
        ids.seed(5);
        config.startRecordingLevel = 5;
        config.minimRecordingLength = 10;
        config.stopRecordingTime = 5;
        config.lines[0].id = QStringLiteral("101");
        config.lines[0].active = false; // the device is never opened here
    }

    std::unique_ptr<LineRecorder> makeLine(int type)
    {
        config.lines[0].type = type;
        auto line = std::make_unique<LineRecorder>(1, context, nullptr);
        return line;
    }

    // `seconds` level events of `level`, one per second, each with a second of audio.
    void levels(LineRecorder& line, int level, int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            clock.advanceMs(1000);
            run += QByteArray(kBytesPerSecond, sampleFor(level));
            line.AudioRecorderLevel(level);
        }
    }

    // The recorder closed: its wave holds the run, then the run step judges it.
    void endRun(LineRecorder& line)
    {
        TWave& wave = line.AudioRecorder().Wave();
        writeLineWave(wave, run);
        run.clear();
        line.TMCanalTimer();
        line.AudioRecorderActivate(); // the restarted recorder reports its open
    }

    // Start-up of the line, and its recorder's open.
    void startLine(LineRecorder& line, const QDate& date = {}, const QTime& time = {})
    {
        line.start(date, time, date.isValid(), time.isValid(), -2);
        line.AudioRecorderActivate();
    }

    QStringList dropped(const char* prefix) const
    {
        return QDir(drop).entryList({QString::fromLatin1(prefix) + u'*'}, QDir::Files);
    }

    QByteArray segmentSamples(LineRecorder& line) const
    {
        return line.WaveStorage().Wave().samples().toByteArray();
    }

    QTemporaryDir dir;
    QString work = dir.path() + QStringLiteral("/Temp/");
    QString drop = dir.path() + QStringLiteral("/Messages/");
    ManualClock clock{QDateTime(QDate(2024, 3, 5), QTime(10, 3, 20))};
    RunningConfig config;
    RecordIdGenerator ids{clock};
    TWaveStorage silentTemplate;
    TWaveCollection prompts;
    QStringList queued;
    LineContext context{
        clock, config, ids, work, drop, silentTemplate, prompts, [this](const QString& f) {
            queued << f;
        }};
    QByteArray run;
};

TEST_F(LineHarness, LevelLineKeepsARunLongerThanTheMinimumAndDropsAShortOne)
{
    auto line = makeLine(0);
    startLine(*line);
    const QTime segmentStart = clock.now().time();

    // 3 s silence, 4 s speech, then silence until the hang time has passed: about 12 s.
    levels(*line, 0, 3);
    levels(*line, 40, 4);
    levels(*line, 0, 4);
    EXPECT_FALSE(line->TMCanal().isActive());
    levels(*line, 0, 1);
    EXPECT_TRUE(line->TMCanal().isActive()) << "no stop after 5 s of silence";
    endRun(*line);
    ASSERT_EQ(dropped("M1_").size(), 1);
    ASSERT_EQ(queued, dropped("M1_"));
    QFile msg(drop + dropped("M1_")[0]);
    ASSERT_TRUE(msg.open(QIODevice::ReadOnly));
    const auto message = LineFiles::RecordingMessage::parse(msg.readAll());
    ASSERT_TRUE(message);
    EXPECT_EQ(message->time, segmentStart) << "a level recording starts with its segment";
    EXPECT_EQ(message->duration, QStringLiteral("00:00:12"));
    EXPECT_EQ(message->lineId, QStringLiteral("101"));
    // After the close the work file holds the template again.
    QFile workFile(work + LineFiles::workFileName(1));
    ASSERT_TRUE(workFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(workFile.readAll().size(), lineTemplateImage().size());

    // 2 s of speech alone: a run of about 7 s, dropped.
    levels(*line, 40, 2);
    levels(*line, 0, 5);
    EXPECT_TRUE(line->TMCanal().isActive());
    endRun(*line);
    EXPECT_EQ(dropped("M1_").size(), 1);
    EXPECT_EQ(line->WaveStorage().Wave().DataSize(), 2);
}

TEST_F(LineHarness, ThresholdZeroNeverStopsALevelLineButStillSplitsAContinuousOne)
{
    config.startRecordingLevel = 0;
    auto level = makeLine(0);
    startLine(*level);
    levels(*level, 0, 400);
    EXPECT_FALSE(level->TMCanal().isActive());

    clock.set(QDateTime(QDate(2024, 3, 5), QTime(10, 1, 0)));
    auto continuous = makeLine(1);
    startLine(*continuous);
    levels(*continuous, 0, 239);
    EXPECT_FALSE(continuous->TMCanal().isActive());
    levels(*continuous, 0, 1); // 10:05:00
    EXPECT_TRUE(continuous->TMCanal().isActive());
    EXPECT_TRUE(continuous->state().SplitPending);
}

TEST_F(LineHarness, ContinuousLineSpeaksEachRunsStartAndSplitsAtTheBoundary)
{
    // Type 1 started at 10:03:20 with no saved state.
    auto line = makeLine(1);
    startLine(*line);
    levels(*line, 30, 12); // speech until 10:03:32
    levels(*line, 0, 5);   // silence: the run stops at 10:03:37
    ASSERT_TRUE(line->TMCanal().isActive());
    EXPECT_FALSE(line->state().SplitPending);
    endRun(*line);
    EXPECT_TRUE(dropped("M1_").isEmpty()) << "a continuous segment stays open";
    // Template, the spoken 10:03:20 ("10", "0" "3", "20"), then the run.
    const QByteArray spoken("\x80\x80\x0a\x00\x03\x14", 6);
    EXPECT_TRUE(segmentSamples(*line).startsWith(spoken));
    EXPECT_EQ(segmentSamples(*line).size(), spoken.size() + 17 * kBytesPerSecond);

    // Speech again until the boundary minute 10:05 requests the split.
    clock.set(QDateTime(QDate(2024, 3, 5), QTime(10, 4, 50)));
    levels(*line, 30, 9);
    EXPECT_FALSE(line->state().SplitPending);
    levels(*line, 30, 1); // 10:05:00
    EXPECT_TRUE(line->state().SplitPending);
    endRun(*line);
    ASSERT_EQ(dropped("M1_").size(), 1);
    QFile msg(drop + dropped("M1_")[0]);
    ASSERT_TRUE(msg.open(QIODevice::ReadOnly));
    const auto message = LineFiles::RecordingMessage::parse(msg.readAll());
    ASSERT_TRUE(message);
    EXPECT_EQ(message->time, QTime(10, 3, 20));
    EXPECT_EQ(message->lineType, 1);
    // The next segment starts at that run step and is split at 10:10, not earlier.
    EXPECT_EQ(line->state().SegmentStartTime, QTime(10, 5, 0));
    levels(*line, 30, 299);
    EXPECT_FALSE(line->state().SplitPending);
}

TEST_F(LineHarness, SavedSegmentResumesAndThePeriodClosesItAtTheFirstLevel)
{
    // A saved type-1 segment that began at 10:00:00, and a start at 10:05:30.
    QDir().mkpath(work);
    TWave saved;
    saved.setImage(lineTemplateImage());
    TWave speech;
    const QByteArray samples(3 * kBytesPerSecond, sampleFor(50));
    writeLineWave(speech, samples);
    appendToSegment(saved, speech);
    saved.SaveToFile(work + LineFiles::workFileName(1));
    clock.set(QDateTime(QDate(2024, 3, 5), QTime(10, 5, 30)));

    auto line = makeLine(1);
    startLine(*line, QDate(2024, 3, 5), QTime(10, 0, 0));
    EXPECT_EQ(line->WaveStorage().Wave().DataSize(), 2 + samples.size());
    levels(*line, 0, 1);
    EXPECT_TRUE(line->state().SplitPending) << "the period rule closes the segment";
    endRun(*line);
    ASSERT_EQ(dropped("A1_").size(), 1);
    TWave handedOff;
    handedOff.LoadFromFile(drop + dropped("A1_")[0]);
    EXPECT_EQ(handedOff.DataSize(), 2 + samples.size());
}

TEST_F(LineHarness, SilentSplitMovesOnlyTheSegmentStart)
{
    auto line = makeLine(1);
    startLine(*line);
    clock.set(QDateTime(QDate(2024, 3, 5), QTime(10, 4, 58)));
    levels(*line, 0, 2); // 10:05:00
    EXPECT_TRUE(line->state().SplitPending);
    endRun(*line);
    EXPECT_TRUE(dropped("M1_").isEmpty());
    EXPECT_FALSE(line->state().SplitPending);
    EXPECT_EQ(line->state().SegmentStartTime, QTime(10, 5, 0));
    const LineFiles::SegmentState state(work + LineFiles::kStateFileName);
    EXPECT_EQ(state.recordingTime(1), QTime(10, 5, 0));
}

TEST_F(LineHarness, ADayChangeSeenAtOneMinutePastMidnightSplits)
{
    clock.set(QDateTime(QDate(2024, 3, 5), QTime(23, 58, 0)));
    auto line = makeLine(5);
    startLine(*line);
    clock.set(QDateTime(QDate(2024, 3, 6), QTime(0, 0, 59)));
    levels(*line, 0, 1); // 00:01:00, no level event in minute 00
    EXPECT_TRUE(line->state().SplitPending);
}

TEST_F(LineHarness, RecycledRunIsAppendedWithoutASpokenTimeAndTheNextRunGetsOne)
{
    config.startRecordingLevel = 0; // everything is sound: only the recycle stops runs
    clock.set(QDateTime(QDate(2024, 3, 5), QTime(10, 0, 10)));
    auto line = makeLine(5);
    startLine(*line);
    levels(*line, 0, 300);
    EXPECT_FALSE(line->TMCanal().isActive());
    levels(*line, 0, 1);
    EXPECT_TRUE(line->state().RecycleStop);
    endRun(*line);
    EXPECT_EQ(line->WaveStorage().Wave().DataSize(), 2 + 301 * kBytesPerSecond);
    const QByteArray afterFirst = segmentSamples(*line);

    // The next run started at 10:05:11 and is stopped by silence: it is preceded by
    // "10", "0" "5", "11".
    config.startRecordingLevel = 5;
    levels(*line, 30, 12);
    levels(*line, 0, 5);
    endRun(*line);
    EXPECT_EQ(segmentSamples(*line).mid(afterFirst.size(), 4), QByteArray("\x0a\x00\x05\x0b", 4));
}

TEST_F(LineHarness, AWorkFileThatIsNoLineWaveIsKeptAsideAndTheLineStartsEmpty)
{
    QDir().mkpath(work);
    QFile junk(work + LineFiles::workFileName(1));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a wave, but maybe someone's audio");
    junk.close();
    auto line = makeLine(1);
    startLine(*line);
    EXPECT_EQ(line->WaveStorage().Wave().image(), lineTemplateImage());
    const QStringList aside =
        QDir(work).entryList({QStringLiteral("Channel 1.unreadable-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    QFile kept(work + aside[0]);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "not a wave, but maybe someone's audio");
}

TEST_F(LineHarness, AFailedHandOffKeepsTheSegmentAndTheLineGoesOn)
{
    auto line = makeLine(0);
    startLine(*line);
    QDir(drop).removeRecursively(); // the drop folder is gone
    levels(*line, 40, 12);
    levels(*line, 0, 5);
    endRun(*line);
    EXPECT_TRUE(queued.isEmpty());
    // The kept run is still in the segment and in its work file.
    EXPECT_EQ(line->WaveStorage().Wave().DataSize(), 2 + 17 * kBytesPerSecond);
    TWave workFile;
    workFile.LoadFromFile(work + LineFiles::workFileName(1));
    EXPECT_EQ(workFile.DataSize(), 2 + 17 * kBytesPerSecond);
    EXPECT_FALSE(line->state().HadSound) << "the line restarted";
}

} // namespace
