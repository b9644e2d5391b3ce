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
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(Calculeazadurata(c.ms), QString::fromLatin1(c.text));
        EXPECT_EQ(DurataRec(c.ms / 1000), QString::fromLatin1(c.text));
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

TEST(FormatDTTest, NumbersAreTheShortestTextThatReadsBackTheSame)
{
    const struct
    {
        double value;
        const char* text;
    } cases[] = {
        {0.1, "0.1"},         {2.5, "2.5"},    {-42, "-42"},    {1.0 / 3, nullptr},
        {0.1 + 0.2, nullptr}, {1e-7, "1e-07"}, {1e21, "1e+21"}, {123456.789, "123456.789"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const QString text = FormatDT::number(c.value);
        if (c.text) {
            EXPECT_EQ(text, QString::fromLatin1(c.text));
        }
        EXPECT_LE(text.size(), 23);
        EXPECT_EQ(FormatDT::parseNumber(text), c.value) << qPrintable(text);
    }
}

} // namespace
