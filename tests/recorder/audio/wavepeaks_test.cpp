#include "recorder/audio/wave.h"
#include "recorder/audio/wavepeaks.h"
#include "tests/support/linewaves.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

WaveFormatRecord pcm(quint16 channels, quint16 bits)
{
    WaveFormatRecord f;
    f.formatTag = WaveFormatRecord::kPcmTag;
    f.channels = channels;
    f.samplesPerSec = 8000;
    f.blockAlign = quint16(channels * bits / 8);
    f.avgBytesPerSec = 8000u * f.blockAlign;
    f.bitsPerSample = bits;
    return f;
}

// `seconds` of a 400 Hz tone of `amplitude` around 128 (a period of 20 samples, so that its
// crests fall on samples).
QByteArray tone(int seconds, int amplitude)
{
    QByteArray bytes(qsizetype(seconds) * 8000, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(
            128 + int(std::lround(amplitude * std::sin(2 * std::numbers::pi * double(i) / 20.0))));
    return bytes;
}

TEST(WavePeaksTest, AToneAfterSilenceShowsWhereAndHowLoudItIs)
{
    // One second of silence, then one second of a tone at half of full scale: the first half
    // of the stretches is flat, the second reaches +-0.5, as the line's wave holds it.
    TWave wave;
    writeLineWave(wave, QByteArray(8000, char(128)) + tone(1, 64));
    const WavePeaks peaks = WavePeaks::compute(wave.samples(), *wave.WaveFormat(), 8);
    ASSERT_EQ(peaks.size(), 8);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const WavePeak expected = i < 4 ? WavePeak{0, 0} : WavePeak{-0.5f, 0.5f};
        EXPECT_EQ(peaks.at(i), expected);
    }
}

TEST(WavePeaksTest, FormatsAndSizes)
{
    const auto le16 = [](std::initializer_list<int> values) {
        QByteArray bytes;
        for (const int v : values) {
            bytes.append(char(quint16(v) & 0xFF));
            bytes.append(char(quint16(v) >> 8));
        }
        return bytes;
    };
    WaveFormatRecord alaw = pcm(1, 8);
    alaw.formatTag = 6;
    const struct
    {
        const char* name;
        QByteArray samples;
        WaveFormatRecord format;
        int buckets;
        std::vector<WavePeak> expected;
    } rows[] = {
        {"full scale, 8 bits",
         QByteArray::fromHex("00ff00ff"),
         pcm(1, 8),
         1,
         {{-1.0f, 127.0f / 128.0f}}},
        {"fewer frames than stretches: one each",
         QByteArray::fromHex("80c040"),
         pcm(1, 8),
         8,
         {{0, 0}, {0.5f, 0.5f}, {-0.5f, -0.5f}}},
        {"16 bits, both channels of a frame together",
         le16({16384, 0, 0, -32768}),
         pcm(2, 16),
         2,
         {{0, 0.5f}, {-1.0f, 0}}},
        {"a partial last frame is not a sample",
         le16({-16384}) + QByteArray(1, '\x7f'),
         pcm(1, 16),
         4,
         {{-0.5f, -0.5f}}},
        {"no samples", QByteArray(), pcm(1, 8), 8, {}},
        {"not PCM", QByteArray(100, '\0'), alaw, 8, {}},
        {"24 bits are not read", QByteArray(99, '\0'), pcm(1, 24), 8, {}},
        {"no stretches asked", QByteArray(100, '\0'), pcm(1, 8), 0, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const WavePeaks peaks = WavePeaks::compute(row.samples, row.format, row.buckets);
        ASSERT_EQ(peaks.size(), int(row.expected.size()));
        for (int i = 0; i < peaks.size(); ++i)
            EXPECT_EQ(peaks.at(i), row.expected[size_t(i)]) << "stretch " << i;
    }
}

TEST(WavePeaksTest, EveryFrameIsInOneStretchWhenTheyDoNotDivideEvenly)
{
    // 10 frames in 3 stretches (3, 3, 4): a loud frame at each stretch's last place is found
    // in that stretch and nowhere else.
    QByteArray samples(10, char(128));
    samples[2] = char(255);
    samples[5] = char(0);
    samples[9] = char(192);
    const WavePeaks peaks = WavePeaks::compute(samples, pcm(1, 8), 3);
    ASSERT_EQ(peaks.size(), 3);
    EXPECT_EQ(peaks.at(0), (WavePeak{0, 127.0f / 128.0f}));
    EXPECT_EQ(peaks.at(1), (WavePeak{-1.0f, 0}));
    EXPECT_EQ(peaks.at(2), (WavePeak{0, 0.5f}));
}

TEST(WavePeaksTest, ColumnsJoinTheirStretchesOrRepeatOne)
{
    QByteArray samples(8, char(128));
    samples[1] = char(192); // stretch 1: +0.5
    samples[6] = char(64);  // stretch 6: -0.5
    const WavePeaks peaks = WavePeaks::compute(samples, pcm(1, 8), 8);
    // Four columns: two stretches each.
    EXPECT_EQ(peaks.column(0, 4), (WavePeak{0, 0.5f}));
    EXPECT_EQ(peaks.column(1, 4), (WavePeak{0, 0}));
    EXPECT_EQ(peaks.column(3, 4), (WavePeak{-0.5f, 0}));
    // Sixteen columns: each shows the stretch under it (of one sample here).
    EXPECT_EQ(peaks.column(2, 16), (WavePeak{0.5f, 0.5f}));
    EXPECT_EQ(peaks.column(3, 16), (WavePeak{0.5f, 0.5f}));
    EXPECT_EQ(peaks.column(4, 16), (WavePeak{0, 0}));
    // Outside the columns, or without peaks: flat.
    EXPECT_EQ(peaks.column(4, 4), WavePeak{});
    EXPECT_EQ(peaks.column(-1, 4), WavePeak{});
    EXPECT_EQ(WavePeaks().column(0, 4), WavePeak{});
}

TEST(WavePeaksTest, AComputationAskedToStopGivesNoPeaks)
{
    const std::atomic_bool cancelled{true};
    EXPECT_TRUE(WavePeaks::compute(tone(1, 64), pcm(1, 8), 8, &cancelled).empty());
}

} // namespace
