// The line's decisions, driven buffer by buffer with a manual clock: each line's recorder is
// open on its own test double of the capture device, and every buffer fed to it goes through
// the line's level step before the test goes on. A line is "restarted" by destroying it and
// starting a new one on the same folders.
#include "recorder/archive/recordids.h"
#include "recorder/audio/device/audiorecorder.h"
#include "recorder/audio/lines/linefiles.h"
#include "recorder/audio/lines/linerecorder.h"
#include "recorder/audio/lines/runfile.h"
#include "recorder/audio/lines/segmentappend.h"
#include "recorder/audio/linetemplate.h"
#include "recorder/audio/wavecollection.h"
#include "recorder/base/runningconfig.h"
#include "tests/recorder/audio/device/fakewavedevices.h"
#include "tests/recorder/audio/device/waitfor.h"
#include "tests/support/linewaves.h"
#include "tests/support/manualclock.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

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
        config.lines[0].active = true;
    }

    std::unique_ptr<LineRecorder> makeLine(int type)
    {
        config.lines[0].type = type;
        auto line = std::make_unique<LineRecorder>(1, context, nullptr);
        QObject::connect(line.get(), &LineRecorder::recordingHandedOff, line.get(),
                         [this](const QString& f) { queued << f; });
        QObject::connect(line.get(), &LineRecorder::levelChanged, line.get(),
                         [this](int) { ++levelEvents; });
        auto device = std::make_shared<FakeCaptureDevice>();
        line->AudioRecorder().SetBackendFactory(fakeCaptureFactory(device));
        devices[line.get()] = device;
        return line;
    }

    // One buffer captured by the line's device, taken through its level step (and the cut it
    // asks for) before this returns.
    void feedBuffer(LineRecorder& line, const QByteArray& buffer)
    {
        const int before = levelEvents;
        devices.at(&line)->feed(buffer);
        ASSERT_TRUE(processEventsUntil([&] { return levelEvents > before; }))
            << "the buffer never reached the level step";
    }

    // `seconds` buffers of `level`, one per second.
    void levels(LineRecorder& line, int level, int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            clock.advanceMs(1000);
            ASSERT_NO_FATAL_FAILURE(
                feedBuffer(line, QByteArray(kBytesPerSecond, sampleFor(level))));
        }
    }

    // The run step, as its timer would run it, judges what was cut.
    void endRun(LineRecorder& line) { line.TMCanalTimer(); }

    // Start-up of the line, and its recorder's open on the test device.
    void startLine(LineRecorder& line, const QDate& date = {}, const QTime& time = {})
    {
        line.start(date, time, date.isValid(), time.isValid(), -1);
        const std::shared_ptr<FakeCaptureDevice> device = devices.at(&line);
        ASSERT_TRUE(processEventsUntil([&] { return device->starts.load() > 0; }))
            << "the line's recorder never started capturing";
    }

    // A new program's start-up of line 1, with the segment start its state file holds.
    std::unique_ptr<LineRecorder> restartLine(int type)
    {
        const LineFiles::SegmentState state(work + LineFiles::kStateFileName);
        auto line = makeLine(type);
        startLine(*line, state.recordingDate(1).value_or(QDate()),
                  state.recordingTime(1).value_or(QTime()));
        return line;
    }

    // Empty work and drop folders, as for a new program folder.
    void clearFolders()
    {
        QDir(work).removeRecursively();
        QDir(drop).removeRecursively();
        QDir().mkpath(work);
        QDir().mkpath(drop);
        queued.clear();
    }

    std::optional<LineFiles::RecordingMessage> message(const QString& name) const
    {
        QFile file(drop + name);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return LineFiles::RecordingMessage::parse(file.readAll());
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
    LineContext context{clock, config, ids, work, drop, silentTemplate, prompts};
    std::map<const LineRecorder*, std::shared_ptr<FakeCaptureDevice>> devices;
    int levelEvents = 0;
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
    EXPECT_EQ(message->time, segmentStart) << "the kept run began when the line started";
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

TEST_F(LineHarness, SpeechGoingOnAcrossARecycleIsOneStretchWithOneSpokenTime)
{
    config.startRecordingLevel = 0; // everything is sound: only the recycle cuts runs
    clock.set(QDateTime(QDate(2024, 3, 5), QTime(10, 0, 10)));
    auto line = makeLine(5);
    startLine(*line);
    levels(*line, 0, 300);
    EXPECT_FALSE(line->TMCanal().isActive());
    levels(*line, 0, 1); // 10:05:11
    EXPECT_TRUE(line->state().RecycleStop);
    EXPECT_TRUE(line->state().ContinuesStretch);
    endRun(*line);
    // The stretch's spoken start 10:00:10 ("10", "0" "0", "10"), then the recycled run.
    const QByteArray firstRun =
        QByteArray("\x80\x80\x0a\x00\x00\x0a", 6) + QByteArray(301 * kBytesPerSecond, sampleFor(0));
    EXPECT_EQ(segmentSamples(*line), firstRun);

    // The speech goes on after the recycle: the next run joins it without a spoken time.
    config.startRecordingLevel = 5;
    levels(*line, 30, 12);
    levels(*line, 0, 5); // silence: cut at 10:05:28
    endRun(*line);
    const QByteArray afterSecond = segmentSamples(*line);
    EXPECT_EQ(afterSecond.size(), firstRun.size() + 17 * kBytesPerSecond);
    EXPECT_EQ(afterSecond.mid(firstRun.size(), 1), QByteArray(1, sampleFor(30)));

    // After that silence a new stretch begins, with its spoken start 10:05:28 ("10", "0" "5",
    // "20x" "8").
    levels(*line, 0, 2);
    levels(*line, 30, 12);
    levels(*line, 0, 5);
    endRun(*line);
    EXPECT_EQ(segmentSamples(*line).mid(afterSecond.size(), 5),
              QByteArray("\x0a\x00\x05\x18\x08", 5));
}

struct ShortSpeechCase
{
    const char* name;
    int type;
    bool kept;
};

TEST_F(LineHarness, AContinuousLineKeepsShortSpeechThatALevelLineDrops)
{
    const ShortSpeechCase cases[] = {
        {"continuous 5 min: every run with sound is kept", 1, true},
        {"continuous 60 min", 5, true},
        {"level-activated: under the minimum length", 0, false},
        {"\"Interior\": under the minimum length", 7, false},
    };
    for (const ShortSpeechCase& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolders();
        clock.set(QDateTime(QDate(2024, 3, 5), QTime(10, 6, 0)));
        auto line = makeLine(c.type);
        startLine(*line);
        // 5 s of silence (a silent run, dropped), then a 3 s call sign and 5 s of silence.
        levels(*line, 0, 5);
        endRun(*line);
        EXPECT_EQ(line->WaveStorage().Wave().DataSize(), 2) << "a silent run was kept";
        levels(*line, 60, 3);
        levels(*line, 0, 5);
        ASSERT_TRUE(line->TMCanal().isActive());
        endRun(*line);
        const QByteArray segment = segmentSamples(*line);
        if (c.kept) {
            // Template, the spoken 10:06:05 ("10", "0" "6", "0" "5"), the 8 s run.
            EXPECT_EQ(segment.size(), 2 + 5 + 8 * kBytesPerSecond);
            EXPECT_EQ(segment.mid(7, 3 * kBytesPerSecond),
                      QByteArray(3 * kBytesPerSecond, sampleFor(60)));
        } else {
            EXPECT_EQ(segment.size(), 2);
            EXPECT_TRUE(dropped("M1_").isEmpty());
        }
    }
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

TEST_F(LineHarness, LevelRecordingStartsWhenItsKeptRunStarted)
{
    auto line = makeLine(7); // "Interior": the archive matches it to its call by this start
    startLine(*line);
    // An idle hour: every silent run stops after the hang time and is dropped.
    for (int i = 0; i < 720; ++i) {
        levels(*line, 0, 5);
        endRun(*line);
    }
    ASSERT_TRUE(dropped("M1_").isEmpty());
    const QDateTime runStart = clock.now(); // the last run step restarted the line
    ASSERT_EQ(runStart.time(), QTime(11, 3, 20));
    levels(*line, 40, 12);
    levels(*line, 0, 5);
    endRun(*line);
    ASSERT_EQ(dropped("M1_").size(), 1);
    auto first = message(dropped("M1_")[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->date, runStart.date());
    EXPECT_EQ(first->time, QTime(11, 3, 20));
    EXPECT_EQ(first->duration, QStringLiteral("00:00:17"));

    // A run that begins before midnight keeps the day it began on.
    clock.set(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 50)));
    levels(*line, 0, 5);
    endRun(*line); // restarted at 23:59:55
    levels(*line, 40, 12);
    levels(*line, 0, 5);
    endRun(*line);
    const QStringList names = dropped("M1_");
    ASSERT_EQ(names.size(), 2);
    auto second = message(names[1]);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->date, QDate(2024, 3, 5));
    EXPECT_EQ(second->time, QTime(23, 59, 55));
}

TEST_F(LineHarness, ClosingRightAfterASilenceStopStillHandsOffTheRun)
{
    auto line = makeLine(0);
    startLine(*line);
    levels(*line, 40, 12);
    levels(*line, 0, 5);
    // The run has been cut; its run step is due in 100 ms when the program closes.
    ASSERT_TRUE(line->TMCanal().isActive());
    ASSERT_TRUE(line->AudioRecorder().Active()) << "the device stays open across runs";
    line->flush();
    EXPECT_FALSE(line->TMCanal().isActive());
    ASSERT_EQ(dropped("M1_").size(), 1);
    EXPECT_EQ(queued, dropped("M1_"));
    EXPECT_EQ(message(dropped("M1_")[0])->duration, QStringLiteral("00:00:17"));
    line->flush();
    EXPECT_EQ(dropped("M1_").size(), 1) << "a second flush handed the run off again";

    // A line with nothing pending has nothing to flush.
    auto idle = makeLine(0);
    startLine(*idle);
    idle->flush();
    EXPECT_EQ(dropped("M1_").size(), 1);
}

TEST_F(LineHarness, AFirstSegmentResumedAfterACrashKeepsItsStart)
{
    // Type 3 started at 10:03:20 without a state file; one kept run, then the program dies.
    {
        auto line = makeLine(3);
        startLine(*line);
        levels(*line, 30, 12);
        levels(*line, 0, 5);
        endRun(*line);
        ASSERT_TRUE(dropped("M1_").isEmpty());
    }
    clock.set(QDateTime(QDate(2024, 3, 5), QTime(10, 7, 0)));
    auto line = restartLine(3);
    EXPECT_EQ(line->state().SegmentStartTime, QTime(10, 3, 20));
    EXPECT_EQ(line->state().SegmentStartDate, QDate(2024, 3, 5));
    EXPECT_GT(line->WaveStorage().Wave().DataSize(), 17 * kBytesPerSecond);

    // The boundary minute 10:15 closes it with that start.
    clock.set(QDateTime(QDate(2024, 3, 5), QTime(10, 14, 59)));
    levels(*line, 0, 1);
    ASSERT_TRUE(line->state().SplitPending);
    endRun(*line);
    ASSERT_EQ(dropped("M1_").size(), 1);
    EXPECT_EQ(message(dropped("M1_")[0])->time, QTime(10, 3, 20));
}

TEST_F(LineHarness, AnAppendThatOutranItsHeaderKeepsItsSamplesAtStartUp)
{
    // The work file of a segment of 3 s, then 2 s appended whose header rewrite never came.
    TWave saved;
    saved.setImage(lineTemplateImage());
    TWave speech;
    writeLineWave(speech, QByteArray(3 * kBytesPerSecond, sampleFor(50)));
    ASSERT_TRUE(appendToSegment(saved, speech));
    const QByteArray tail(2 * kBytesPerSecond + 1, sampleFor(60));
    QFile file(work + LineFiles::workFileName(1));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(saved.image() + tail);
    file.close();
    ASSERT_TRUE(LineFiles::SegmentState(work + LineFiles::kStateFileName)
                    .write(1, QDate(2024, 3, 5), QTime(10, 0, 0)));

    auto line = restartLine(3);
    EXPECT_EQ(line->WaveStorage().Wave().DataSize(), 2 + 3 * kBytesPerSecond + tail.size());
    EXPECT_TRUE(segmentSamples(*line).endsWith(tail));
}

struct OrphanCase
{
    const char* name;
    std::optional<QTime> stateStart;
    QTime expectedStart;
};

TEST_F(LineHarness, AnAudioFileLeftWithoutItsMessageIsHandedOffAtStartUp)
{
    // A close killed after the audio reached the drop folder at 10:02:30.000, before its
    // message file was written; the audio is 12 s long.
    const QString code = QStringLiteral("2024030510023000012345678");
    const OrphanCase cases[] = {
        {"the state file's start lies before the close: it is the segment's", QTime(10, 1, 0),
         QTime(10, 1, 0)},
        {"the state file's start lies after the close: the close less the audio", QTime(10, 2, 31),
         QTime(10, 2, 18)},
        {"no state file: the close less the audio", std::nullopt, QTime(10, 2, 18)},
    };
    config.lines[0].id = QStringLiteral("305");
    for (const OrphanCase& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolders();
        TWave audio;
        writeLineWave(audio, QByteArray(12 * kBytesPerSecond, sampleFor(40)));
        audio.SaveToFile(drop + LineFiles::audioFileName(1, code));
        if (c.stateStart) {
            ASSERT_TRUE(LineFiles::SegmentState(work + LineFiles::kStateFileName)
                            .write(1, QDate(2024, 3, 5), *c.stateStart));
        }

        auto line = restartLine(8);
        const QString name = LineFiles::messageFileName(1, code);
        EXPECT_EQ(queued, QStringList{name});
        const auto written = message(name);
        ASSERT_TRUE(written);
        EXPECT_EQ(written->date, QDate(2024, 3, 5));
        EXPECT_EQ(written->time, c.expectedStart);
        EXPECT_EQ(written->duration, QStringLiteral("00:00:12"));
        EXPECT_EQ(written->lineType, 8);
        EXPECT_EQ(written->lineId, QStringLiteral("305"));
        EXPECT_EQ(written->audioFile, LineFiles::audioFileName(1, code));

        // Taken up once: the next start-up finds the pair complete.
        line.reset();
        queued.clear();
        line = restartLine(8);
        EXPECT_TRUE(queued.isEmpty());
        EXPECT_EQ(dropped("M1_").size(), 1);
    }
}

TEST_F(LineHarness, AWorkFileThatIsAlsoAnOrphanAudioFileIsHandedOffOnce)
{
    // A close across file systems copies the work file; killed before it removed the work
    // file, it leaves the same segment in both places.
    TWave segment;
    segment.setImage(lineTemplateImage());
    TWave speech;
    writeLineWave(speech, QByteArray(12 * kBytesPerSecond, sampleFor(40)));
    ASSERT_TRUE(appendToSegment(segment, speech));
    const QString code = QStringLiteral("2024030510023000012345678");
    segment.SaveToFile(drop + LineFiles::audioFileName(1, code));
    segment.SaveToFile(work + LineFiles::workFileName(1));

    auto line = restartLine(0);
    EXPECT_EQ(dropped("M1_").size(), 1);
    EXPECT_EQ(line->WaveStorage().Wave().image(), lineTemplateImage());
    levels(*line, 0, 5);
    endRun(*line);
    EXPECT_EQ(dropped("M1_").size(), 1);
    EXPECT_EQ(dropped("A1_").size(), 1);
}

struct Kill
{};

struct KillCase
{
    const char* name;
    LineFiles::CloseStep step;
};

TEST_F(LineHarness, AKillAtAnyPointOfTheCloseLeavesTheRecordingHandedOffOnce)
{
    using Step = LineFiles::CloseStep;
    const KillCase cases[] = {
        {"killed with the segment saved as the work file", Step::Started},
        {"killed after the audio moved to the drop folder", Step::AudioMoved},
        {"killed after the message file was written", Step::MessageWritten},
        {"killed after the message file was queued", Step::Queued},
        {"killed after the template was saved", Step::TemplateSaved},
        {"killed after the state file was written", Step::StateWritten},
    };
    for (const KillCase& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolders();
        clock.set(QDateTime(QDate(2024, 3, 5), QTime(10, 3, 20)));
        {
            auto line = makeLine(0);
            startLine(*line);
            line->setCloseStepHook([&](Step step) {
                if (step == c.step)
                    throw Kill{};
            });
            levels(*line, 40, 12);
            levels(*line, 0, 5);
            EXPECT_THROW(line->TMCanalTimer(), Kill);
        }

        // The next program: start-up, then one silent run step.
        clock.advanceMs(60000);
        auto line = restartLine(0);
        levels(*line, 0, 5);
        endRun(*line);

        const QStringList messages = dropped("M1_");
        ASSERT_EQ(messages.size(), 1);
        const auto handedOff = message(messages[0]);
        ASSERT_TRUE(handedOff);
        EXPECT_EQ(handedOff->time, QTime(10, 3, 20));
        EXPECT_EQ(dropped("A1_"), QStringList{handedOff->audioFile}) << "an orphan audio file";
        TWave audio;
        audio.LoadFromFile(drop + handedOff->audioFile);
        EXPECT_EQ(audio.DataSize(), 2 + 17 * kBytesPerSecond);
        EXPECT_LE(queued.size(), 1);
        EXPECT_EQ(line->WaveStorage().Wave().image(), lineTemplateImage());
    }
}

TEST_F(LineHarness, AMessageFileThatCannotBeWrittenPutsTheAudioBackForTheNextRunStep)
{
    auto line = makeLine(0);
    startLine(*line);
    int failures = 1;
    line->setCloseStepHook([&](LineFiles::CloseStep step) {
        if (step == LineFiles::CloseStep::AudioMoved && failures-- > 0)
            throw std::runtime_error("disk full");
    });
    levels(*line, 40, 12);
    levels(*line, 0, 5);
    endRun(*line);
    EXPECT_TRUE(QDir(drop).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(queued.isEmpty());
    TWave workFile;
    workFile.LoadFromFile(work + LineFiles::workFileName(1));
    EXPECT_EQ(workFile.DataSize(), 2 + 17 * kBytesPerSecond);

    // The next run step (a silent run, dropped) closes the segment once.
    levels(*line, 0, 5);
    endRun(*line);
    ASSERT_EQ(dropped("M1_").size(), 1);
    EXPECT_EQ(dropped("A1_").size(), 1);
    EXPECT_EQ(queued, dropped("M1_"));
    EXPECT_EQ(message(dropped("M1_")[0])->time, QTime(10, 3, 20));
}

} // namespace

namespace {

// A crash in the middle of a run: the line's run file keeps it, seconds behind, and the next
// start-up judges it as the run step would have.
class RunRecoveryTest : public LineHarness
{
protected:
    // `seconds` seconds of capture as the device delivers them: each level event comes before
    // its buffer's samples reach the recorder's open wave. Speech is a sequence that does not
    // repeat, so a part recorded twice or out of place shows.
    void capture(LineRecorder& line, int level, int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            clock.advanceMs(1000);
            QByteArray buffer(kBytesPerSecond, char(128));
            if (level >= config.startRecordingLevel) {
                for (char& sample : buffer)
                    sample = char(128 + generator.bounded(64));
                buffer[0] = sampleFor(level);
            }
            ASSERT_NO_FATAL_FAILURE(feedBuffer(line, buffer));
            captured += buffer;
        }
    }

    bool runFileExists() const { return QFile::exists(work + LineFiles::runFileName(1)); }

    // The samples of the audio file of a handed-off recording.
    QByteArray handedOffSamples(const QString& messageFile) const
    {
        const auto m = message(messageFile);
        if (!m)
            return {};
        TWave audio;
        audio.LoadFromFile(drop + m->audioFile);
        return audio.samples().toByteArray();
    }

    QRandomGenerator generator{14};
    QByteArray captured;
};

TEST_F(RunRecoveryTest, ALevelLineRunCutShortByACrashBecomesItsRecordingOnce)
{
    config.stopRecordingTime = 30;
    auto line = makeLine(0);
    startLine(*line);
    const QDateTime runStart = clock.now();
    // A run without sound is never written.
    capture(*line, 0, 12);
    EXPECT_FALSE(runFileExists());
    capture(*line, 40, 20);
    EXPECT_TRUE(runFileExists());
    line.reset(); // the crash: nothing is flushed

    auto restarted = restartLine(0);
    ASSERT_EQ(queued.size(), 1);
    const QByteArray samples = handedOffSamples(queued[0]);
    // The template's two samples, then the run as far as it was saved: all but at most the
    // last 10 s.
    ASSERT_GE(samples.size(), 2 + captured.size() - 10 * kBytesPerSecond);
    EXPECT_EQ(samples.mid(2), captured.left(samples.size() - 2));
    const auto m = message(queued[0]);
    ASSERT_TRUE(m);
    EXPECT_EQ(QDateTime(m->date, m->time), runStart) << "the recording starts with its run";
    EXPECT_FALSE(runFileExists());

    // Nothing is taken up a second time.
    restarted.reset();
    queued.clear();
    restartLine(0);
    EXPECT_TRUE(queued.isEmpty());
}

TEST_F(RunRecoveryTest, AContinuousLineRunCutShortByACrashJoinsItsOpenSegment)
{
    auto line = makeLine(5);
    startLine(*line);
    capture(*line, 40, 25);
    line.reset();

    auto restarted = restartLine(5);
    EXPECT_TRUE(queued.isEmpty()) << "the segment stays open";
    const QByteArray segment = segmentSamples(*restarted);
    // After the template and the spoken start: the run as far as it was saved, once.
    const qsizetype at = segment.indexOf(captured.left(kBytesPerSecond));
    ASSERT_GE(at, 2);
    const QByteArray taken = segment.mid(at);
    EXPECT_GE(taken.size(), captured.size() - 10 * kBytesPerSecond);
    EXPECT_EQ(taken, captured.left(taken.size()));
    EXPECT_EQ(at, segment.lastIndexOf(captured.left(kBytesPerSecond)));
    EXPECT_FALSE(runFileExists());
    TWave workFile;
    workFile.LoadFromFile(work + LineFiles::workFileName(1));
    EXPECT_EQ(workFile.samples().toByteArray(), segment);
}

// A conversation on a level-activated line that goes on across a crash: the part taken up from
// the run file and the run after the restart count together for the minimum length.
struct CutConversationCase
{
    const char* name;
    int minimumS;
    int speechBeforeCrashS;
    qint64 restartAfterMs;
    int speechAfterRestartS;
    // The recordings handed off, in order: whether each holds the part taken up, the run after
    // the restart, or both (in that order).
    std::vector<std::pair<bool, bool>> recordings;
};

TEST_F(RunRecoveryTest, AConversationCutByACrashIsJudgedWholeAcrossTheRestart)
{
    const CutConversationCase cases[] = {
        {"a short part and its short continuation: one recording of both",
         10,
         12,
         2000,
         3,
         {{true, true}}},
        {"a part long enough: it and its short continuation are kept",
         10,
         25,
         2000,
         3,
         {{true, false}, {false, true}}},
        {"a short part and silence after the restart: nothing is kept", 10, 12, 2000, 0, {}},
        {"a short part and its continuation, too short together", 20, 12, 2000, 3, {}},
        {"a restart long after the crash: the continuation is judged alone",
         10,
         12,
         300000,
         7,
         {{false, true}}},
    };
    for (const CutConversationCase& c : cases) {
        SCOPED_TRACE(c.name);
        clearFolders();
        captured.clear();
        config.minimRecordingLength = c.minimumS;
        clock.set(QDateTime(QDate(2024, 3, 5), QTime(10, 3, 20)));
        const QDateTime conversationStart = clock.now();
        {
            auto line = makeLine(0);
            startLine(*line);
            capture(*line, 40, c.speechBeforeCrashS);
        } // the crash: nothing is flushed
        const auto saved = RunFile::load(work + LineFiles::runFileName(1));
        ASSERT_TRUE(saved);
        TWave savedRun;
        savedRun.setImage(saved->image);
        const QByteArray takenUp = savedRun.samples().toByteArray();
        ASSERT_EQ(takenUp, captured.left(takenUp.size()));

        clock.advanceMs(c.restartAfterMs);
        const QDateTime restartedAt = clock.now();
        auto line = restartLine(0);
        captured.clear();
        capture(*line, 40, c.speechAfterRestartS);
        capture(*line, 0, 5); // the hang time: the conversation has ended
        ASSERT_TRUE(line->TMCanal().isActive());
        endRun(*line);
        const QByteArray continuation = captured;

        ASSERT_EQ(queued.size(), c.recordings.size());
        for (size_t i = 0; i < c.recordings.size(); ++i) {
            const auto [withTakenUp, withContinuation] = c.recordings[i];
            SCOPED_TRACE(testing::Message() << "recording " << i);
            QByteArray expected = QByteArray(2, char(128));
            if (withTakenUp)
                expected += takenUp;
            if (withContinuation)
                expected += continuation;
            EXPECT_EQ(handedOffSamples(queued[int(i)]), expected);
            const auto m = message(queued[int(i)]);
            ASSERT_TRUE(m);
            EXPECT_EQ(QDateTime(m->date, m->time), withTakenUp ? conversationStart : restartedAt);
        }
        EXPECT_FALSE(runFileExists());
        EXPECT_EQ(line->WaveStorage().Wave().image(), lineTemplateImage());
        TWave workFile;
        workFile.LoadFromFile(work + LineFiles::workFileName(1));
        EXPECT_EQ(workFile.image(), lineTemplateImage()) << "a part waits in the work file";
    }
}

// A second crash while the short part of the first one waits for its conversation: the part
// taken up the second time goes on with it, and the run after the second restart follows
// them.
TEST_F(RunRecoveryTest, ASecondCrashInTheSameConversationKeepsEachPartOnce)
{
    QByteArray parts[2];
    {
        auto line = makeLine(0);
        startLine(*line);
        capture(*line, 40, 12);
    }
    const QDateTime conversationStart = QDateTime(QDate(2024, 3, 5), QTime(10, 3, 20));
    for (QByteArray& part : parts) {
        const auto saved = RunFile::load(work + LineFiles::runFileName(1));
        ASSERT_TRUE(saved);
        TWave run;
        run.setImage(saved->image);
        part = run.samples().toByteArray();
        ASSERT_GT(part.size(), 0);
        if (&part == &parts[1])
            break;
        clock.advanceMs(2000);
        auto line = restartLine(0);
        EXPECT_TRUE(queued.isEmpty()) << "the short part was handed off alone";
        capture(*line, 40, 12); // the conversation goes on, and the second crash comes
    }
    ASSERT_TRUE(queued.isEmpty());
    clock.advanceMs(2000);
    auto line = restartLine(0);
    ASSERT_EQ(queued.size(), 1);
    EXPECT_EQ(handedOffSamples(queued[0]), QByteArray(2, char(128)) + parts[0] + parts[1]);
    const auto m = message(queued[0]);
    ASSERT_TRUE(m);
    EXPECT_EQ(QDateTime(m->date, m->time), conversationStart);

    // Its last seconds after the second restart are a recording of their own.
    captured.clear();
    capture(*line, 40, 2);
    capture(*line, 0, 5);
    endRun(*line);
    ASSERT_EQ(queued.size(), 2);
    EXPECT_EQ(handedOffSamples(queued[1]), QByteArray(2, char(128)) + captured);
}

// A crash after the run step saved the segment with the run but before anything after: the
// run file is still there (or, on a level line, already gone while the close had not
// happened). The run reaches the archive, or stays in the segment, exactly once.
TEST_F(RunRecoveryTest, ARunJudgedBeforeTheCrashIsNotTakenUpAgain)
{
    for (const int type : {0, 5}) {
        for (const bool runFileLeft : {true, false}) {
            if (type == 5 && !runFileLeft)
                continue;
            SCOPED_TRACE(testing::Message()
                         << "type " << type << ", run file left " << runFileLeft);
            clearFolders();
            captured.clear();
            auto line = makeLine(type);
            startLine(*line);
            const QDateTime runStart = clock.now();
            capture(*line, 40, 15);
            capture(*line, 0, 5); // the hang time: the line asks its recorder to stop
            ASSERT_TRUE(line->TMCanal().isActive());
            const QByteArray judged = captured;
            // A close that fails before it moves anything leaves the level line's segment,
            // with the run, in its work file.
            line->setCloseStepHook([](LineFiles::CloseStep step) {
                if (step == LineFiles::CloseStep::Started)
                    throw std::runtime_error("crash");
            });
            line->TMCanalTimer();
            ASSERT_FALSE(runFileExists());
            ASSERT_TRUE(queued.isEmpty());
            if (runFileLeft) {
                TWave wave;
                writeLineWave(wave, judged);
                RunFile(work + LineFiles::runFileName(1))
                    .save(*wave.WaveFormat(), runStart, wave.samples());
            }
            line.reset();

            auto restarted = restartLine(type);
            QByteArray holding;
            if (type == 0) {
                ASSERT_EQ(queued.size(), 1);
                holding = handedOffSamples(queued[0]);
                EXPECT_EQ(holding.size(), 2 + judged.size());
            } else {
                EXPECT_TRUE(queued.isEmpty());
                holding = segmentSamples(*restarted);
            }
            EXPECT_TRUE(holding.endsWith(judged));
            EXPECT_EQ(holding.indexOf(judged.left(400)), holding.lastIndexOf(judged.left(400)));
            EXPECT_FALSE(runFileExists());
        }
    }
}

// The instant recall copies the line's conversation so far; the line records on undisturbed.
class LineRecallTest : public LineHarness
{
protected:
    // One second buffers of `samples`.
    void feed(LineRecorder& line, const QByteArray& samples)
    {
        for (qsizetype at = 0; at < samples.size(); at += kBytesPerSecond) {
            clock.advanceMs(1000);
            ASSERT_NO_FATAL_FAILURE(feedBuffer(line, samples.mid(at, kBytesPerSecond)));
        }
    }

    QByteArray recordingSamples() const
    {
        const QStringList audio = dropped("A1_");
        if (audio.size() != 1)
            return {};
        TWave wave;
        wave.LoadFromFile(drop + audio.front());
        return wave.samples().toByteArray();
    }

    const QByteArray silence = QByteArray(2 * kBytesPerSecond, char(128));
    const QByteArray speech = distinctSamples(6 * kBytesPerSecond);
};

TEST_F(LineRecallTest, ALevelLineGivesTheTailOfItsRunThenOfItsLastRecordingForTheSpan)
{
    auto line = makeLine(0);
    startLine(*line);
    EXPECT_EQ(line->recallSnapshot(60000).source, RecallSnapshot::Source::Nothing)
        << "nothing with sound yet";
    const QByteArray conversation = QByteArray(silence + speech);
    ASSERT_NO_FATAL_FAILURE(feed(*line, conversation));

    const RecallSnapshot whole = line->recallSnapshot(60000);
    EXPECT_EQ(whole.source, RecallSnapshot::Source::ConversationInProgress);
    EXPECT_EQ(whole.samples, conversation);
    EXPECT_EQ(whole.conversationMs, 8000);
    const RecallSnapshot last = line->recallSnapshot(3000);
    EXPECT_EQ(last.samples, conversation.right(3 * kBytesPerSecond));
    EXPECT_EQ(last.conversationMs, 8000);

    // The hang time ends the run; it waits for its run step and is still the conversation.
    const QByteArray hang(5 * kBytesPerSecond, char(128));
    ASSERT_NO_FATAL_FAILURE(feed(*line, hang));
    ASSERT_TRUE(line->TMCanal().isActive());
    const QByteArray ended = QByteArray(conversation + hang);
    EXPECT_EQ(line->recallSnapshot(60000).samples, ended) << "the waiting run";
    endRun(*line);

    // The recording holds every sample once: the recalls took nothing away and added nothing.
    EXPECT_EQ(recordingSamples(), QByteArray(QByteArray(2, char(128)) + ended));
    const RecallSnapshot after = line->recallSnapshot(4000);
    EXPECT_EQ(after.source, RecallSnapshot::Source::LastRecording);
    EXPECT_EQ(after.samples, ended.right(4 * kBytesPerSecond));
    EXPECT_EQ(after.conversationMs, 13000);
    clock.advanceMs(4001);
    EXPECT_EQ(line->recallSnapshot(4000).source, RecallSnapshot::Source::Nothing)
        << "a recording closed longer ago than the span";
}

TEST_F(LineRecallTest, AContinuousLineGivesItsOpenSegmentWithTheRunInProgress)
{
    config.minimRecordingLength = 10;
    auto line = makeLine(3);
    startLine(*line);
    const QByteArray first = distinctSamples(12 * kBytesPerSecond);
    const QByteArray hang(5 * kBytesPerSecond, char(128));
    const QByteArray run = QByteArray(first + hang);
    ASSERT_NO_FATAL_FAILURE(feed(*line, run));
    endRun(*line);
    const QByteArray segment = segmentSamples(*line).mid(2);
    ASSERT_TRUE(segment.endsWith(run)) << "the kept run joined the open segment";
    ASSERT_GT(segment.size(), run.size()) << "after its spoken time";

    ASSERT_NO_FATAL_FAILURE(feed(*line, speech));
    const RecallSnapshot recall = line->recallSnapshot(60000);
    EXPECT_EQ(recall.source, RecallSnapshot::Source::ConversationInProgress);
    EXPECT_EQ(recall.samples, QByteArray(segment + speech));
    EXPECT_EQ(line->recallSnapshot(1000).samples, speech.right(kBytesPerSecond));
    EXPECT_EQ(segmentSamples(*line).mid(2), segment) << "the segment is left as it was";
}

TEST(RecallTailTest, TakesTheLastBytesAcrossPieces)
{
    const QByteArray a("abc"), b("defg"), c("h");
    const struct
    {
        const char* name;
        std::vector<QByteArrayView> pieces;
        qint64 maxBytes;
        QByteArray tail;
    } rows[] = {
        {"no pieces", {}, 5, {}},
        {"nothing asked", {a, b}, 0, {}},
        {"below zero", {a, b}, -4, {}},
        {"inside the last piece", {a, b}, 2, "fg"},
        {"across pieces", {a, b, c}, 6, "cdefgh"},
        {"more than there is", {a, b, c}, 100, "abcdefgh"},
        {"an empty piece between", {a, QByteArrayView(), c}, 2, "ch"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(recallTail(row.pieces, row.maxBytes), row.tail);
    }
}

} // namespace
