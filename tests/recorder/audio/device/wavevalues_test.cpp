#include "recorder/audio/device/softwarevolume.h"
#include "recorder/audio/device/wavelevel.h"

#include <gtest/gtest.h>
#include <initializer_list>

namespace {

QByteArray bytes(std::initializer_list<char> values)
{
    return QByteArray(values.begin(), qsizetype(values.size()));
}

QByteArray sample16(qint16 value)
{
    const auto bits = static_cast<quint16>(value);
    return bytes({char(bits & 0xFF), char(bits >> 8)});
}

TEST(WaveLevel, FollowsTheUpwardPeak)
{
    struct Case
    {
        const char* name;
        QByteArray samples;
        quint16 bits;
        int level;
    };
    const Case cases[] = {
        {"no samples", {}, 8, 0},
        {"8-bit, all below the midpoint", QByteArray(10, char(127)) + QByteArray(1, char(0)), 8, 0},
        {"8-bit, the midpoint", QByteArray(1, char(128)), 8, 0},
        {"8-bit, half way up", QByteArray(5, char(64)) + QByteArray(1, char(192)), 8, 50},
        {"8-bit, the top", QByteArray(1, char(255)), 8, 100},
        {"16-bit, all below zero", sample16(-32768) + sample16(-1), 16, 0},
        {"16-bit, half way up", sample16(100) + sample16(16384), 16, 50},
        {"16-bit, the top", sample16(32767), 16, 100},
        {"24-bit has no level", QByteArray(3, char(255)), 24, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(waveLevel(c.samples, c.bits), c.level);
    }
}

TEST(SoftwareVolume, EveryPercentReadsBackAndScalesAroundTheMidpoint)
{
    for (quint16 percent = 0; percent <= 100; ++percent) {
        const quint32 word = volumeWord(percent, quint16(100 - percent));
        EXPECT_EQ(volumeLeftPercent(word), percent);
        EXPECT_EQ(volumeRightPercent(word), 100 - percent);
    }
    const WaveFormatRecord mono8{1, 1, 8000, 8000, 1, 8, {}};
    QByteArray samples = bytes({char(255), char(0), char(128)});
    applySoftwareVolume(samples, mono8, volumeWord(50, 50));
    EXPECT_EQ(samples, bytes({char(192), char(64), char(128)}));

    const WaveFormatRecord stereo16{1, 2, 8000, 32000, 4, 16, {}};
    QByteArray stereo = sample16(32767) + sample16(32767);
    applySoftwareVolume(stereo, stereo16, volumeWord(100, 0));
    EXPECT_EQ(stereo, sample16(32767) + sample16(0));
}

} // namespace
