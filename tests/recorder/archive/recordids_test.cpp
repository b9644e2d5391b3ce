#include "recorder/archive/recordids.h"
#include "tests/support/manualclock.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

TEST(RecordIdsTest, CodRecIsTwentyFiveDigitsStartingWithTheMillisecond)
{
    ManualClock clock(QDateTime(QDate(2024, 3, 14), QTime(9, 8, 7, 65)));
    RecordIdGenerator ids(clock);
    ids.seed();
    const QString id = ids.CodRec();
    EXPECT_EQ(id.size(), 25);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{25}$")).match(id).hasMatch());
    EXPECT_TRUE(id.startsWith(QStringLiteral("20240314090807065")));
}

TEST(RecordIdsTest, LaterIdsSortAfterEarlierOnes)
{
    ManualClock clock;
    RecordIdGenerator ids(clock);
    ids.seed(7);
    QString previous = ids.CodRec();
    for (int i = 0; i < 50; ++i) {
        clock.advanceMs(1);
        const QString next = ids.CodRec();
        EXPECT_LT(previous, next);
        previous = next;
    }
}

TEST(RecordIdsTest, IdsOfOneMillisecondAreAllDifferent)
{
    ManualClock clock;
    RecordIdGenerator ids(clock);
    ids.seed(1);
    QSet<QString> seen;
    // Far more than the random tail alone would keep apart reliably.
    for (int i = 0; i < 20000; ++i)
        seen.insert(ids.CodRec());
    EXPECT_EQ(seen.size(), 20000);
}

TEST(RecordIdsTest, CodMesajIsMadeFromTheRecordingStart)
{
    ManualClock clock;
    RecordIdGenerator ids(clock);
    ids.seed();
    const QString id = ids.CodMesaj(QDate(2024, 11, 9), QTime(23, 59, 30));
    EXPECT_EQ(id.size(), 22);
    EXPECT_TRUE(id.startsWith(QStringLiteral("20241109235930")));
    EXPECT_NE(ids.CodMesaj(QDate(2024, 11, 9), QTime(23, 59, 30)), id);
}

} // namespace
