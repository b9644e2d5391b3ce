// Playback of a stored recording on the real output device: a recording is handed off and
// stored by the ingestion, "Redare" on its row plays it through ALSA's default device into the
// private PulseAudio of tools/test-audio.sh, and the sink's monitor is recorded with parec.
#include "tests/recorder/audio/device/waitfor.h"
#include "tests/recorder/browser/playbackaudiofixture.h"
#include "tests/support/audiotones.h"
#include "tests/support/linewaves.h"

namespace {

using namespace audiotones;

class PlaybackAudioTest : public PlaybackAudioFixture
{
protected:
    QStringList tempFiles() const
    {
        return QDir(core.folders().TempFolder).entryList(QDir::Files, QDir::Name);
    }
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
