#include "shared/durationtext.h"
#include "shared/formatdt.h"

#include <gtest/gtest.h>

namespace {

TEST(DurationTextTest, MillisecondsAndSecondsBecomeHoursMinutesSeconds)
{
    const struct
    {
        qint64 ms;
        const char* text;
    } cases[] = {
        {0, "00:00:00"},       {999, "00:00:00"},        {59999, "00:00:59"},
        {3725400, "01:02:05"}, {360000000, "100:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Calculeazadurata(c.ms), QString::fromLatin1(c.text)) << c.ms;
        EXPECT_EQ(DurataRec(c.ms / 1000), QString::fromLatin1(c.text)) << c.ms;
    }
}

TEST(FormatDTTest, FixedFormsRoundTripAndRejectOtherForms)
{
    const QDateTime when(QDate(2024, 10, 31), QTime(7, 8, 9));
    EXPECT_EQ(FormatDT::date(when.date()), QStringLiteral("2024-10-31"));
    EXPECT_EQ(FormatDT::time(when.time()), QStringLiteral("07:08:09"));
    EXPECT_EQ(FormatDT::dateTime(when), QStringLiteral("2024-10-31T07:08:09"));
    EXPECT_EQ(FormatDT::compactDate(when.date()), QStringLiteral("20241031"));
    EXPECT_EQ(FormatDT::parseDateTime(FormatDT::dateTime(when)), when);
    EXPECT_EQ(FormatDT::parseTime(QStringLiteral("23:59:59")), QTime(23, 59, 59));
    EXPECT_FALSE(FormatDT::parseTime(QStringLiteral("25:00:00")));
    EXPECT_FALSE(FormatDT::parseDate(QStringLiteral("31.10.2024")));
    EXPECT_FALSE(FormatDT::parseDate(QStringLiteral("2024-02-30")));
    EXPECT_EQ(FormatDT::parseNumber(QStringLiteral("1.5")), 1.5);
    EXPECT_FALSE(FormatDT::parseNumber(QStringLiteral("1,5")));
}

} // namespace
