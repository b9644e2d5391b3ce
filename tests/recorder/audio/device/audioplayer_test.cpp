#include "recorder/audio/device/audioplayer.h"
#include "recorder/audio/device/waveaudioerror.h"
#include "tests/recorder/audio/device/deviceevents.h"
#include "tests/recorder/audio/device/fakewavedevices.h"
#include "tests/recorder/audio/device/waitfor.h"
#include "tests/support/linewaves.h"

#include <gtest/gtest.h>

namespace {

class PlayerTest : public ::testing::Test
{
protected:
    PlayerTest() : log(player) { player.SetBackendFactory(fakePlaybackFactory(device)); }

    void play(const QByteArray& samples)
    {
        TWave wave;
        writeLineWave(wave, samples);
        player.SetWave(&wave);
        player.SetActive(true);
        player.WaitForStart();
    }

    std::shared_ptr<FakePlaybackDevice> device = std::make_shared<FakePlaybackDevice>();
    TAudioPlayer player;
    DeviceEvents log;
};

TEST_F(PlayerTest, ClosesByItselfAtTheEndAndStartsAgainAtZero)
{
    const QByteArray samples =
        QByteArray(8000, char(192)) + QByteArray(8000, char(255)) + QByteArray(4000, char(128));
    play(samples);
    player.WaitForStop();
    EXPECT_EQ(log.entries, QStringList({u"activate"_qs, u"level 50"_qs, u"level 100"_qs,
                                        u"level 0"_qs, u"level 0"_qs, u"deactivate"_qs}));
    EXPECT_FALSE(log.offThread);
    EXPECT_EQ(device->writtenSince(0), samples) << "without woSetVolume the samples are unchanged";
    EXPECT_EQ(player.Position(), 0);

    player.SetActive(true);
    player.WaitForStop();
    EXPECT_EQ(device->writtenSince(samples.size()), samples);
}

TEST_F(PlayerTest, VolumeIsAppliedToTheSamplesAndReadsBack)
{
    device->playsAtOnce = false;
    player.SetOptions(TWaveOutOption::woSetVolume);
    play(QByteArray(16000, char(192)));
    ASSERT_TRUE(processEventsUntil([&] { return device->writtenSize() > 0; }));
    EXPECT_EQ(quint8(device->writtenSince(0)[0]), 128 + 48) << "the default 75 % at the open";

    player.SetVolume(50);
    EXPECT_EQ(player.Volume(), 50);
    player.SetVolumeLeft(20);
    EXPECT_EQ(player.VolumeLeft(), 20);
    EXPECT_EQ(player.VolumeRight(), 50);
    EXPECT_EQ(player.Volume(), 35);
}

TEST_F(PlayerTest, SeekPlaysOnFromTheNewPosition)
{
    device->playsAtOnce = false;
    const QByteArray samples = distinctSamples(40000);
    play(samples);
    ASSERT_TRUE(processEventsUntil([&] { return device->writtenSize() == 8000; }));
    device->play(4000);
    EXPECT_TRUE(processEventsUntil([&] { return player.Position() == 500; }));

    player.SetPosition(3000);
    EXPECT_EQ(player.Position(), 3000);
    ASSERT_TRUE(processEventsUntil([&] {
        return device->drops == 1 && device->writtenSize() - device->writtenAtDrop == 8000;
    }));
    EXPECT_EQ(device->writtenSince(device->writtenAtDrop), samples.mid(24000, 8000));
    device->play(8000);
    EXPECT_TRUE(processEventsUntil([&] { return player.Position() == 4000; }));

    player.SetPosition(6000);
    device->play(samples.size());
    player.WaitForStop();
    EXPECT_EQ(log.entries.mid(log.entries.size() - 2),
              QStringList({u"level 0"_qs, u"deactivate"_qs}))
        << "a seek beyond the end ends the playback";
}

TEST_F(PlayerTest, ActiveTrueWhileTheCloseIsInProgressDoesNothing)
{
    device->playsAtOnce = false;
    play(distinctSamples(16000));
    TWave other;
    writeLineWave(other, distinctSamples(800));
    player.SetWave(&other);
    EXPECT_TRUE(player.Active()) << "the close is still in progress";
    player.SetActive(true);
    player.WaitForStop();
    EXPECT_FALSE(player.Active());
    EXPECT_EQ(device->opens, 1);
    EXPECT_EQ(player.Wave().image(), other.image());
}

TEST_F(PlayerTest, AnEmptyWaveCannotBePlayed)
{
    player.SetActive(true);
    EXPECT_FALSE(player.Active());
    EXPECT_EQ(log.entries, QStringList({QStringLiteral("error %1").arg(-EINVAL)}));

    player.OnError = nullptr;
    EXPECT_THROW(player.SetActive(true), EWaveAudioSysError) << "the players have no OnError";
}

} // namespace
