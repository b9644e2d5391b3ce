#include "recorder/audio/wavecollection.h"
#include "recorder/audio/wavestorage.h"
#include "tests/recorder/audio/wavetestimages.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace wavetest;

namespace {

TEST(WaveCopyTest, ACopyHasItsOwnBytes)
{
    TWave segment;
    segment.setImage(lineTemplate());
    TWave run;
    run.setImage(lineHeader(3) + "abc");

    // A player's copy of the open segment: later appends to either side stay apart.
    TWaveStorage player;
    player.SetWave(&segment);
    EXPECT_EQ(player.Wave().image(), lineTemplate());
    ASSERT_TRUE(segment.Insert(segment.Length(), run));
    EXPECT_EQ(player.Wave().image(), lineTemplate());
    TWave otherRun;
    otherRun.setImage(lineHeader(3) + "xyz");
    ASSERT_TRUE(player.Wave().Insert(player.Wave().Length(), otherRun));
    EXPECT_EQ(segment.image(), QByteArray(lineHeader(5) + "\x80\x80" + "abc"));
    EXPECT_EQ(player.Wave().image(), QByteArray(lineHeader(5) + "\x80\x80" + "xyz"));

    player.SetWave(nullptr);
    EXPECT_TRUE(player.Wave().Empty());
}

TEST(WaveCopyTest, EveryChangeOfTheImageIsAnnounced)
{
    // A player stops when its wave changes: it listens to these notifications.
    TWave other;
    other.setImage(lineHeader(3) + "abc");
    const std::pair<const char*, std::function<void(TWave&)>> edits[] = {
        {"insert",
         [&](TWave& wave) {
             wave.Insert(wave.Length(), other);
         }},
        {"clear",
         [](TWave& wave) {
             wave.Clear();
         }},
        {"copy",
         [&](TWave& wave) {
             wave.Assign(other);
         }},
        {"rewrite",
         [](TWave& wave) {
             wave.BeginRewritePCM(TPCMFormat::Mono8Bit8000Hz);
             wave.Write("x", 1);
             wave.EndRewrite();
         }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        TWave wave;
        wave.setImage(lineTemplate());
        QStringList seen;
        QObject::connect(&wave, &TWave::changing, &wave,
                         [&] { seen << QStringLiteral("changing %1").arg(wave.image().size()); });
        QObject::connect(&wave, &TWave::changed, &wave,
                         [&] { seen << QStringLiteral("changed %1").arg(wave.image().size()); });
        edit(wave);
        // Announced once before and once after, with the old and then the new image.
        ASSERT_EQ(seen.size(), 2);
        EXPECT_EQ(seen[0], QStringLiteral("changing 46"));
        EXPECT_EQ(seen[1], QStringLiteral("changed %1").arg(wave.image().size()));
    }
}

TEST(WaveCollectionTest, ItemsAreFoundByIndexAndByNameIgnoringCase)
{
    TWave prompt;
    prompt.setImage(lineHeader(3) + "abc");
    TWaveCollection waveTime;
    for (const char* name : {"0", "20x", "30x"}) {
        TWaveItem& item = waveTime.Waves().Add();
        item.SetName(QString::fromLatin1(name));
        item.SetWave(&prompt);
    }
    EXPECT_EQ(waveTime.IndexOfName(QStringLiteral("20X")), 1);
    EXPECT_EQ(waveTime.IndexOfName(QStringLiteral("40x")), -1);
    EXPECT_EQ(waveTime.Waves().Items(2).Wave().Length(), 0);
    EXPECT_EQ(waveTime.Waves().Items(2).Wave().DataSize(), 3);

    waveTime.Waves().Delete(0);
    QStringList names{QStringLiteral("before")};
    waveTime.ExportWaveNames(names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("before"), QStringLiteral("20x"),
                                  QStringLiteral("30x")}));
    EXPECT_THROW(waveTime.Waves().Items(2), std::out_of_range);
    EXPECT_THROW(waveTime.Waves().Delete(-1), std::out_of_range);
}

} // namespace
