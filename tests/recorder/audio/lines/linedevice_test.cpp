// One line's open device cut into runs, on the test double of the capture device: a seeded
// random signal of speech and pauses goes in second by second, the run step runs from its own
// timer (so several ended runs may wait for it), and what the line keeps - the recordings it
// handed off and its open segment - is matched sample by sample against what went in. The
// line's clock is a manual one. Prompt i is one sample of value i, below every signal sample,
// so that the spoken times can be told apart.
#include "recorder/archive/recordids.h"
#include "recorder/audio/device/audiorecorder.h"
#include "recorder/audio/lines/linefiles.h"
#include "recorder/audio/lines/linerecorder.h"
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
#include <vector>

namespace {

constexpr int kBytesPerSecond = 8000;
// Every prompt sample lies below this, every signal sample at or above it.
constexpr int kSignalFloor = 40;

struct Second
{
    QByteArray samples;
    bool speech;
};

// One second as the line kept it: where it stands in what was fed, and whether a spoken time
// or the start of a recording came right before it.
struct KeptSecond
{
    QByteArray samples;
    bool spokenBefore = false;
    bool recordingStart = false;
};

class StreamCutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(drop);
        silentTemplate.Wave().setImage(lineTemplateImage());
        for (int i = 0; i < 28; ++i)
            writeLineWave(prompts.Waves().Add().Wave(), QByteArray(1, char(i)));
        ids.seed(3);
        config.lines[0].active = true;
        config.startRecordingLevel = 5;
        config.minimRecordingLength = 10;
        config.stopRecordingTime = 5;
    }

    void startLine(int type, const QTime& at)
    {
        clock.set(QDateTime(QDate(2024, 3, 5), at));
        config.lines[0].type = type;
        line = std::make_unique<LineRecorder>(1, context);
        QObject::connect(line.get(), &LineRecorder::recordingHandedOff, line.get(),
                         [this](const QString& f) { queued << f; });
        QObject::connect(line.get(), &LineRecorder::levelChanged, line.get(),
                         [this](int) { ++levelEvents; });
        line->AudioRecorder().SetBackendFactory(fakeCaptureFactory(device));
        line->start({}, {}, false, false, -1);
        ASSERT_TRUE(processEventsUntil([&] { return device->starts.load() == 1; }));
    }

    // `seconds` of speech (samples 140 ... 255, level 9 or more) or of a pause (noise
    // 100 ... 134, level 4 at most), one buffer a second.
    void feed(bool speech, int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            QByteArray samples(kBytesPerSecond, Qt::Uninitialized);
            for (char& s : samples)
                s = char(speech ? 140 + random.bounded(116) : 100 + random.bounded(35));
            fed.push_back({samples, speech});
            clock.advanceMs(1000);
            const int before = levelEvents;
            device->feed(samples);
            ASSERT_TRUE(processEventsUntil([&] { return levelEvents > before; }));
        }
    }

    // The recordings handed off, in order, then the open segment.
    std::vector<QByteArray> keptAudio() const
    {
        std::vector<QByteArray> out;
        for (const QString& name : queued) {
            QFile file(drop + name);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const auto message = LineFiles::RecordingMessage::parse(file.readAll());
            TWave audio;
            if (message)
                audio.LoadFromFile(drop + message->audioFile);
            out.push_back(audio.samples().toByteArray());
        }
        out.push_back(line->WaveStorage().Wave().samples().toByteArray());
        return out;
    }

    // Matches what was kept against what was fed: every kept second is a fed one, in order,
    // none twice; a fed second not kept must be a pause (a run of pure silence, dropped); a
    // spoken time never stands between two seconds of one stretch of speech. Returns the kept
    // seconds.
    std::vector<KeptSecond> expectEverySampleOnce()
    {
        std::vector<KeptSecond> kept;
        for (const QByteArray& recording : keptAudio()) {
            if (recording.size() <= 2)
                continue; // the template alone
            EXPECT_EQ(recording.left(2), QByteArray(2, char(128))) << "no template in front";
            bool start = true;
            bool spoken = false;
            for (qsizetype at = 2; at < recording.size();) {
                if (quint8(recording[at]) < kSignalFloor) {
                    spoken = true;
                    ++at;
                    continue;
                }
                kept.push_back({recording.mid(at, kBytesPerSecond), spoken, start});
                at += kBytesPerSecond;
                start = false;
                spoken = false;
            }
        }
        std::vector<size_t> fedIndex;
        size_t next = 0;
        for (size_t f = 0; f < fed.size(); ++f) {
            if (next < kept.size() && kept[next].samples == fed[f].samples) {
                fedIndex.push_back(f);
                ++next;
            } else {
                EXPECT_FALSE(fed[f].speech) << "second " << f << " of speech is missing";
            }
        }
        EXPECT_EQ(next, kept.size()) << "kept samples that were not fed there, or fed twice";
        for (size_t k = 1; k < next; ++k) {
            if (!kept[k].spokenBefore || kept[k].recordingStart)
                continue;
            const size_t before = fedIndex[k - 1];
            const size_t after = fedIndex[k];
            EXPECT_FALSE(after == before + 1 && fed[before].speech && fed[after].speech)
                << "a spoken time inside the speech at second " << after;
        }
        return kept;
    }

    QTemporaryDir dir;
    QString work = dir.path() + QStringLiteral("/Temp/");
    QString drop = dir.path() + QStringLiteral("/Messages/");
    ManualClock clock;
    RunningConfig config;
    RecordIdGenerator ids{clock};
    TWaveStorage silentTemplate;
    TWaveCollection prompts;
    LineContext context{clock, config, ids, work, drop, silentTemplate, prompts};
    std::shared_ptr<FakeCaptureDevice> device = std::make_shared<FakeCaptureDevice>();
    std::unique_ptr<LineRecorder> line;
    QRandomGenerator random{20};
    std::vector<Second> fed;
    QStringList queued;
    int levelEvents = 0;
};

TEST_F(StreamCutTest, AContinuousLineKeepsEverySampleAcrossSilenceRecycleAndBoundary)
{
    ASSERT_NO_FATAL_FAILURE(startLine(2, QTime(10, 0, 30))); // "Înregistrator 10m"
    ASSERT_NO_FATAL_FAILURE(feed(true, 10));
    ASSERT_NO_FATAL_FAILURE(feed(false, 8));  // a silence cut, then a run that starts paused
    ASSERT_NO_FATAL_FAILURE(feed(true, 320)); // the five-minute recycle falls inside
    ASSERT_NO_FATAL_FAILURE(feed(false, 20)); // three runs of pure silence, dropped
    ASSERT_NO_FATAL_FAILURE(feed(true, 250)); // the boundary 10:10 falls inside
    ASSERT_NO_FATAL_FAILURE(feed(false, 6));
    EXPECT_EQ(device->opens.load(), 1) << "the device was opened again between runs";
    EXPECT_EQ(device->stops.load(), 0);
    line->flush();

    ASSERT_EQ(queued.size(), 1u) << "the boundary closed the first segment";
    const std::vector<KeptSecond> kept = expectEverySampleOnce();
    int spoken = 0;
    for (const KeptSecond& k : kept) {
        if (k.recordingStart) {
            EXPECT_TRUE(k.spokenBefore) << "a continuous recording starts with its spoken time";
        }
        spoken += k.spokenBefore ? 1 : 0;
    }
    // Before the first speech, after the 8 s pause, after the 20 s pause, and at the start of
    // the second segment; none at the recycle.
    EXPECT_EQ(spoken, 4);
}

TEST_F(StreamCutTest, ALevelLineStoresEveryBurstWithItsStart)
{
    ASSERT_NO_FATAL_FAILURE(startLine(7, QTime(10, 0, 0))); // "Interior"
    ASSERT_NO_FATAL_FAILURE(feed(false, 7));
    ASSERT_NO_FATAL_FAILURE(feed(true, 8));
    ASSERT_NO_FATAL_FAILURE(feed(false, 13));
    ASSERT_NO_FATAL_FAILURE(feed(true, 6));
    ASSERT_NO_FATAL_FAILURE(feed(false, 9));
    ASSERT_NO_FATAL_FAILURE(feed(true, 30));
    ASSERT_NO_FATAL_FAILURE(feed(false, 6));
    line->flush();

    EXPECT_EQ(queued.size(), 3u) << "one recording per burst";
    const std::vector<KeptSecond> kept = expectEverySampleOnce();
    for (const KeptSecond& k : kept)
        EXPECT_FALSE(k.spokenBefore) << "a level-activated line speaks no time";
    EXPECT_EQ(device->opens.load(), 1);
}

} // namespace
