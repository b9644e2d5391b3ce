// Playback of a stored recording on the real output device: a recording is handed off and
// stored by the ingestion, "Redare" on its row plays it through ALSA's default device into the
// private PulseAudio of tools/test-audio.sh, and the sink's monitor is recorded with parec.
// Skipped when that sound server's variables are not exported (CALVETRA_TEST_AUDIO among them).
//
// The player's default device goes to the sound server's default sink for this process, which
// PULSE_SINK points at line8: no other test plays into or records from it, so nothing this
// test plays reaches another test's line. It still runs alone (SERIAL in CMake), so that its
// two streams do not load the sound server while another test compares recorded bytes.
#include "recorder/archive/attachmentstore.h"
#include "recorder/audio/device/audioplayer.h"
#include "recorder/browser/playbackcontrol.h"
#include "tests/recorder/archive/ingestionfixture.h"
#include "tests/recorder/audio/device/waitfor.h"
#include "tests/support/linewaves.h"

#include <QProcess>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int kRate = 8000;
const QString kSink = QStringLiteral("line8");
// A tone sequence in an order no other sequence of the same tones has; 300 ms each.
const std::vector<int> kToneHz = {500, 1100, 700, 1700, 900, 1300};
constexpr int kToneSamples = kRate * 3 / 10;
constexpr int kSilenceSamples = kRate / 5;
constexpr int kAmplitude = 100;

// The recording: silence, the tones, silence, in the line format (128 is silence).
QByteArray toneSequence()
{
    QByteArray samples(kSilenceSamples, char(128));
    for (const int hz : kToneHz) {
        for (int i = 0; i < kToneSamples; ++i) {
            const double phase = 2 * std::numbers::pi * hz * i / kRate;
            samples.append(char(128 + std::lround(kAmplitude * std::sin(phase))));
        }
    }
    samples.append(QByteArray(kSilenceSamples, char(128)));
    return samples;
}

struct HeardTones
{
    std::vector<int> hz;
    // The mean peak amplitude of the windows that carried a tone.
    double amplitude = 0;
};

// The tones in `samples` (8-bit unsigned, kRate), in order. Each 50 ms window is given the
// candidate frequency that holds most of its energy (Goertzel), and a run of at least three
// such windows is one tone; a window without sound or without one clear tone (the edges of a
// tone, noise) breaks a run. Neither the level nor the exact timing matters.
HeardTones heardTones(const QByteArray& samples)
{
    constexpr int kWindow = kRate / 20;
    constexpr int kMinRun = 3;
    HeardTones heard;
    double amplitudeSum = 0;
    int toneWindows = 0;
    int runHz = 0;
    int run = 0;
    const auto endRun = [&] {
        // A tone broken by a dropout is still one tone: no tone follows itself.
        if (run >= kMinRun && (heard.hz.empty() || heard.hz.back() != runHz))
            heard.hz.push_back(runHz);
        run = 0;
        runHz = 0;
    };
    for (qsizetype start = 0; start + kWindow <= samples.size(); start += kWindow) {
        std::vector<double> x(kWindow);
        double energy = 0;
        for (int i = 0; i < kWindow; ++i) {
            x[size_t(i)] = double(quint8(samples[start + i])) - 128;
            energy += x[size_t(i)] * x[size_t(i)];
        }
        int bestHz = 0;
        double bestShare = 0;
        // Silence, or the odd step of a single sample.
        if (energy > kWindow * 4.0) {
            for (const int hz : kToneHz) {
                const double coefficient = 2 * std::cos(2 * std::numbers::pi * hz / kRate);
                double s1 = 0, s2 = 0;
                for (const double v : x) {
                    const double s0 = v + coefficient * s1 - s2;
                    s2 = s1;
                    s1 = s0;
                }
                const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
                // The share of the window's energy at `hz`: 1 for a pure tone.
                const double share = 2 * power / (kWindow * energy);
                if (share > bestShare) {
                    bestShare = share;
                    bestHz = hz;
                }
            }
        }
        if (bestShare < 0.6) {
            endRun();
            continue;
        }
        amplitudeSum += std::sqrt(2 * energy / kWindow);
        ++toneWindows;
        if (bestHz != runHz)
            endRun();
        runHz = bestHz;
        ++run;
    }
    endRun();
    heard.amplitude = toneWindows > 0 ? amplitudeSum / toneWindows : 0;
    return heard;
}

// parec on the monitor of `sink`, in the line format, collecting what it records.
class MonitorRecording
{
public:
    explicit MonitorRecording(const QString& sink)
    {
        m_parec.start(QStringLiteral("parec"),
                      {QStringLiteral("-d"), sink + QStringLiteral(".monitor"),
                       QStringLiteral("--rate=8000"), QStringLiteral("--format=u8"),
                       QStringLiteral("--channels=1"), QStringLiteral("--raw"),
                       QStringLiteral("--latency-msec=50")});
    }
    ~MonitorRecording()
    {
        m_parec.kill();
        m_parec.waitForFinished();
    }

    bool started() { return m_parec.waitForStarted(); }
    QString errors() { return QString::fromLocal8Bit(m_parec.readAllStandardError()); }
    // What was recorded so far.
    const QByteArray& samples()
    {
        m_samples += m_parec.readAllStandardOutput();
        return m_samples;
    }

private:
    QProcess m_parec;
    QByteArray m_samples;
};

class PlaybackAudioTest : public IngestionTest
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("CALVETRA_TEST_AUDIO"))
            GTEST_SKIP() << "no test audio: run tools/test-audio.sh start DIR and export its "
                            "variables";
        qputenv("PULSE_SINK", kSink.toUtf8());
        IngestionTest::SetUp();
        if (HasFatalFailure())
            return;
        QDir().mkpath(core.folders().TempFolder);
        store = std::make_unique<AttachmentStore>(core.connections().log2, core.paths(),
                                                  core.folders().TempFolder, clock, core.repair());
        control = std::make_unique<PlaybackControl>(player, *store, core.TextMesaje);
        control->Activare(true);
    }

    void TearDown() override
    {
        control.reset();
        qunsetenv("PULSE_SINK");
    }

    QStringList tempFiles() const
    {
        return QDir(core.folders().TempFolder).entryList(QDir::Files, QDir::Name);
    }

    TAudioPlayer player;
    std::unique_ptr<AttachmentStore> store;
    std::unique_ptr<PlaybackControl> control;
};

TEST_F(PlaybackAudioTest, AStoredRecordingIsHeardOnTheOutputAtHalfVolumeAndLeavesNothing)
{
    // The recording as a recorder line hands it off, stored by the ingestion.
    TWave wave;
    writeLineWave(wave, toneSequence());
    ASSERT_EQ(archive->ingestion().Adaugamesaj(
                  handOff(QStringLiteral("1"), QStringLiteral("001"), 2, wave.image())),
              RecordingIngestion::Outcome::Stored);
    const auto rows = liveRows();
    ASSERT_EQ(rows.size(), 1u);
    const QString c9 = rows[0][8].toString();
    const QString c12 = rows[0][11].toString();
    ASSERT_FALSE(c9.isEmpty());

    // The monitor is recorded from before the playback (a new recording stream can take a few
    // seconds to deliver its first bytes).
    MonitorRecording monitor(kSink);
    ASSERT_TRUE(monitor.started()) << "parec: " << monitor.errors().toStdString();
    ASSERT_TRUE(processEventsUntil([&] { return monitor.samples().size() >= kRate / 2; }, 20000))
        << "the monitor of " << kSink.toStdString() << " delivers nothing";

    control->Redare(c9, c12);
    EXPECT_EQ(control->state(), PlaybackControl::State::Playing);
    EXPECT_EQ(control->PlayingRecordingId(), c9);
    EXPECT_FALSE(control->enabled(PlaybackControl::Action::Redare));
    EXPECT_EQ(player.Volume(), PlaybackControl::kStartVolume);
    const QString tempFile = control->PlaybackTempFile();
    EXPECT_TRUE(QFile::exists(tempFile)) << tempFile.toStdString();
    EXPECT_EQ(tempFiles().size(), 1);

    // The recording ends by itself.
    ASSERT_TRUE(processEventsUntil(
        [&] {
            monitor.samples();
            return control->state() == PlaybackControl::State::Idle;
        },
        60000));
    EXPECT_TRUE(control->PlayingRecordingId().isEmpty());
    EXPECT_TRUE(control->enabled(PlaybackControl::Action::Redare));
    EXPECT_FALSE(control->enabled(PlaybackControl::Action::Stop));
    EXPECT_FALSE(QFile::exists(tempFile));
    EXPECT_TRUE(control->PlaybackTempFile().isEmpty());
    EXPECT_TRUE(tempFiles().isEmpty());

    // What the sink played reaches its monitor a little after the player has closed.
    processEventsUntil([&] { return heardTones(monitor.samples()).hz.size() >= kToneHz.size(); },
                       20000);
    const HeardTones heard = heardTones(monitor.samples());
    EXPECT_EQ(heard.hz, kToneHz) << "recorded " << monitor.samples().size() << " bytes";
    // The player plays at 50 %: the tones arrive at about half their stored amplitude.
    EXPECT_GT(heard.amplitude, kAmplitude * 0.4);
    EXPECT_LT(heard.amplitude, kAmplitude * 0.6);
}

} // namespace
