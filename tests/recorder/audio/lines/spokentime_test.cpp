#include "recorder/audio/lines/spokentime.h"
#include "recorder/audio/linetemplate.h"
#include "recorder/audio/wavecollection.h"

#include <gtest/gtest.h>

namespace {

TEST(SpokenTimeTest, EachPartOfTheTimeNamesItsPrompts)
{
    // Items: 0..20 are "0".."20", 21..23 "30" "40" "50", 24..27 "20x".."50x".
    const struct
    {
        const char* time;
        std::vector<int> items;
    } cases[] = {
        {"21:40:09", {24, 1, 22, 0, 9}},  {"09:05:37", {0, 9, 0, 5, 25, 7}},
        {"00:00:00", {0, 0, 0, 0, 0, 0}}, {"10:20:30", {10, 20, 21}},
        {"23:59:50", {24, 3, 27, 9, 23}}, {"1x:05:00", {0, 5, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(spokenTimeItems(QString::fromLatin1(c.time)), c.items);
    }
}

TEST(SpokenTimeTest, PromptsAreAppendedInOrderAndOtherFormatsLeftOut)
{
    TWaveCollection prompts;
    for (int i = 0; i < 28; ++i) {
        TWave& w = prompts.Waves().Add().Wave();
        w.BeginRewritePCM(i == 9 ? TPCMFormat::Mono16bit8000Hz : TPCMFormat::Mono8Bit8000Hz);
        const char sample = static_cast<char>(i);
        w.Write(&sample, 1);
        w.EndRewrite();
    }
    TWave segment;
    segment.setImage(lineTemplateImage());
    AdaugaOra(segment, prompts, QStringLiteral("21:40:09"));
    // The template's two samples, then "20x" "1" "40" "0"; "9" has another format.
    EXPECT_EQ(segment.samples().toByteArray(), QByteArray("\x80\x80\x18\x01\x16\x00", 6));
}

} // namespace
