// What a line of the lines window shows, as functions of its state.
#include "recorder/audio/lines/linelook.h"

#include <gtest/gtest.h>

namespace {

TEST(LineLookTest, MeterLightsTheTensAndOneMoreAboveFiveUnits)
{
    const struct
    {
        int level;
        int lit;
    } rows[] = {{0, 0},  {5, 0},   {6, 1},    {10, 1}, {15, 1},  {16, 2},
                {95, 9}, {96, 10}, {100, 10}, {-3, 0}, {140, 10}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.level);
        EXPECT_EQ(meterSegmentsLit(row.level), row.lit);
    }
}

TEST(LineLookTest, LitSegmentsTakeTheirOwnColourFromGreenToRed)
{
    // Level 36: four segments lit.
    const int lit = meterSegmentsLit(36);
    ASSERT_EQ(lit, 4);
    EXPECT_EQ(meterSegmentColour(1, lit), (LineColour{192, 239, 129}));
    EXPECT_EQ(meterSegmentColour(4, lit), (LineColour{254, 240, 75}));
    EXPECT_EQ(meterSegmentColour(5, lit), kMeterOffColour);
    EXPECT_EQ(meterSegmentColour(10, 10), (LineColour{251, 65, 55}));
    EXPECT_EQ(meterSegmentColour(1, 0), kMeterOffColour);
}

TEST(LineLookTest, ButtonsAreGreyOnAnInactiveLineEvenUnderTheMouse)
{
    EXPECT_EQ(buttonColour(true, false), (LineColour{99, 160, 228}));
    EXPECT_EQ(buttonColour(true, true), (LineColour{255, 164, 72}));
    EXPECT_EQ(buttonColour(false, false), kButtonInactiveColour);
    EXPECT_EQ(buttonColour(false, true), kButtonInactiveColour);
}

TEST(LineLookTest, CaptionsOfTheLineStates)
{
    const QString word = QStringLiteral("Linia");
    EXPECT_EQ(lineCaption(word, 3), QStringLiteral("Linia 3"));
    EXPECT_EQ(inactiveLineCaption(word, 3, QStringLiteral("inactivă")),
              QStringLiteral("Linia 3 (inactivă)"));
    EXPECT_EQ(runningLineCaption(word, 3, 65999, std::nullopt),
              QStringLiteral("Linia 3 (00:01:05)"));
    EXPECT_EQ(runningLineCaption(word, 3, 3723000, 900500),
              QStringLiteral("Linia 3 (01:02:03/00:15:00)"));
    // Texts not filled in yet stay empty, as everywhere else.
    EXPECT_EQ(inactiveLineCaption(QString(), 8, QString()), QStringLiteral(" 8 ()"));
}

} // namespace
