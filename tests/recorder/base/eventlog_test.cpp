#include "recorder/base/eventlog.h"
#include "tests/support/manualclock.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

struct StampCase
{
    QDateTime when;
    QString expected;
};

TEST(EventLogTest, LineCarriesLocalDateAndTimeAndOnlyTheDateAtExactMidnight)
{
    const std::vector<StampCase> cases = {
        {QDateTime(QDate(2024, 3, 14), QTime(10, 0, 5)),
         QStringLiteral("[2024-03-14 10:00:05] = Înregistrare salvată : 001")},
        {QDateTime(QDate(2024, 3, 15), QTime(0, 0, 0, 0)),
         QStringLiteral("[2024-03-15] = Înregistrare salvată : 001")},
        // One millisecond after midnight is no longer midnight.
        {QDateTime(QDate(2024, 3, 15), QTime(0, 0, 0, 1)),
         QStringLiteral("[2024-03-15 00:00:00] = Înregistrare salvată : 001")},
        {QDateTime(QDate(2024, 3, 15), QTime(23, 59, 59, 999)),
         QStringLiteral("[2024-03-15 23:59:59] = Înregistrare salvată : 001")},
    };
    for (const StampCase& c : cases) {
        ManualClock clock(c.when);
        EventLog log(clock);
        log.Evenimente(QStringLiteral("Înregistrare salvată : 001"));
        EXPECT_EQ(log.lines(), QStringList{c.expected}) << qPrintable(c.when.toString());
    }
}

TEST(EventLogTest, TwoHundredFiftiethLineDropsTheFiftyOldestAtOnce)
{
    ManualClock clock;
    EventLog log(clock);
    QSignalSpy changes(&log, &EventLog::changed);
    const auto event = [](int n) {
        return QStringLiteral("event %1").arg(n);
    };
    for (int n = 1; n <= 249; ++n)
        log.Evenimente(event(n));
    ASSERT_EQ(log.lines().size(), 249);

    log.Evenimente(event(250));
    ASSERT_EQ(log.lines().size(), 200);
    EXPECT_TRUE(log.lines().front().endsWith(QStringLiteral("= event 51")));
    EXPECT_TRUE(log.lines().back().endsWith(QStringLiteral("= event 250")));

    // It fills up again to 249 before the next trim.
    for (int n = 251; n <= 299; ++n)
        log.Evenimente(event(n));
    EXPECT_EQ(log.lines().size(), 249);
    log.Evenimente(event(300));
    EXPECT_EQ(log.lines().size(), 200);
    EXPECT_TRUE(log.lines().front().endsWith(QStringLiteral("= event 101")));
    EXPECT_EQ(changes.count(), 300);
}

TEST(EventLogTest, EventTextWithLineBreaksStaysOneLineAndClearEmptiesTheLog)
{
    ManualClock clock;
    EventLog log(clock);
    log.Evenimente(QStringLiteral("first\r\nsecond\nthird"));
    log.Evenimente(QStringLiteral("next"));
    EXPECT_EQ(log.text(), QStringLiteral("[2024-03-14 10:00:00] = first second third\n"
                                         "[2024-03-14 10:00:00] = next"));
    log.clear();
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_TRUE(log.text().isEmpty());
}

} // namespace
