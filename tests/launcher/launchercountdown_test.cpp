// The countdown's timers driven by a manual clock, as the heartbeat drives them.
#include "launcher/launchercountdown.h"
#include "launcher/launchplan.h"
#include "tests/support/manualclock.h"

#include <gtest/gtest.h>

namespace {

class LauncherCountdownTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QObject::connect(&countdown, &LauncherCountdown::recorderStartRequested,
                         [this] { ++recorderRequests; });
        QObject::connect(&countdown, &LauncherCountdown::closeRequested, [this] { ++closes; });
    }

    // Moves the clock on in heartbeat steps, running the due timers after each.
    void advanceMs(qint64 ms)
    {
        for (qint64 done = 0; done < ms; done += LauncherCountdown::kHeartbeatMs) {
            clock.advanceMs(LauncherCountdown::kHeartbeatMs);
            countdown.runDueTimers();
        }
    }

    void startCounting(int maximum)
    {
        countdown.setMaximum(maximum);
        countdown.FormShow();
    }

    ManualClock clock;
    LauncherCountdown countdown{clock};
    int recorderRequests = 0;
    int closes = 0;
};

TEST_F(LauncherCountdownTest, CountsOneStepASecondThenStartsTheRecorderAndClosesASecondLater)
{
    startCounting(3);
    advanceMs(2950);
    EXPECT_EQ(countdown.position(), 2);
    EXPECT_EQ(recorderRequests, 0);
    advanceMs(50);
    EXPECT_EQ(countdown.position(), 3);
    EXPECT_EQ(recorderRequests, 1);
    EXPECT_FALSE(countdown.isOn(LauncherCountdown::Timer::Timer1));
    EXPECT_TRUE(countdown.isOn(LauncherCountdown::Timer::Timer2));
    EXPECT_EQ(closes, 0);
    advanceMs(1000);
    EXPECT_EQ(closes, 1);
    advanceMs(5000);
    EXPECT_EQ(recorderRequests, 1);
    EXPECT_EQ(closes, 1);
}

TEST_F(LauncherCountdownTest, PauseAtFortyOfSixtyGoesOnFromFortyAfterTenSeconds)
{
    startCounting(60);
    advanceMs(40000);
    ASSERT_EQ(countdown.position(), 40);
    QList<bool> pauses;
    QObject::connect(&countdown, &LauncherCountdown::pausedChanged,
                     [&pauses](bool paused) { pauses.append(paused); });

    countdown.pauseClick();
    EXPECT_TRUE(countdown.isPaused());
    advanceMs(9950);
    EXPECT_EQ(countdown.position(), 40);
    EXPECT_TRUE(countdown.isPaused());
    advanceMs(50);
    EXPECT_FALSE(countdown.isPaused());
    EXPECT_EQ(pauses, (QList<bool>{true, false}));
    EXPECT_EQ(countdown.position(), 40);
    EXPECT_EQ(countdown.percent(), 66);

    advanceMs(1000);
    EXPECT_EQ(countdown.position(), 41);
    advanceMs(19000);
    EXPECT_EQ(countdown.position(), 60);
    EXPECT_EQ(recorderRequests, 1);
}

TEST_F(LauncherCountdownTest, PressingPauseAgainResumesAtOnceAndANewPauseHasItsFullTenSeconds)
{
    startCounting(60);
    advanceMs(5000);
    countdown.pauseClick();
    advanceMs(6000);
    countdown.pauseClick();
    EXPECT_FALSE(countdown.isPaused());
    EXPECT_FALSE(countdown.isOn(LauncherCountdown::Timer::Timer3));
    advanceMs(1000);
    EXPECT_EQ(countdown.position(), 6);

    // The second pause is not shortened by what was left of the first one's ten seconds.
    countdown.pauseClick();
    advanceMs(9950);
    EXPECT_TRUE(countdown.isPaused());
    EXPECT_EQ(countdown.position(), 6);
}

TEST_F(LauncherCountdownTest, StartButtonRequestsTheRecorderOnceAndEndsTheCount)
{
    startCounting(3);
    advanceMs(1000);
    countdown.pauseClick();
    countdown.startClick();
    EXPECT_EQ(recorderRequests, 1);
    EXPECT_FALSE(countdown.isPaused());
    countdown.startClick(); // a second press before the launcher closes
    countdown.pauseClick(); // nothing left to pause
    EXPECT_FALSE(countdown.isPaused());
    advanceMs(1000);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(recorderRequests, 1);
    EXPECT_EQ(countdown.position(), 1);
}

TEST_F(LauncherCountdownTest, CloseButtonEndsWithoutTheRecorder)
{
    startCounting(3);
    advanceMs(1000);
    countdown.pauseClick();
    countdown.closeClick();
    EXPECT_EQ(closes, 1);
    for (auto t : {LauncherCountdown::Timer::Timer1, LauncherCountdown::Timer::Timer2,
                   LauncherCountdown::Timer::Timer3})
        EXPECT_FALSE(countdown.isOn(t));
    advanceMs(20000);
    EXPECT_EQ(recorderRequests, 0);
    EXPECT_EQ(closes, 1);
}

TEST_F(LauncherCountdownTest, CountdownOfNoLengthStartsAtTheFirstTick)
{
    for (const int maximum : {0, -5}) {
        SCOPED_TRACE(maximum);
        LauncherCountdown c(clock);
        int requests = 0;
        QObject::connect(&c, &LauncherCountdown::recorderStartRequested, [&] { ++requests; });
        c.setMaximum(maximum);
        c.FormShow();
        clock.advanceMs(999);
        c.runDueTimers();
        EXPECT_EQ(requests, 0);
        clock.advanceMs(1);
        c.runDueTimers();
        EXPECT_EQ(requests, 1);
        EXPECT_EQ(c.position(), 0);
        EXPECT_EQ(c.percent(), 100);
    }
}

TEST_F(LauncherCountdownTest, StalledClockStepsOnceInsteadOfCatchingUp)
{
    startCounting(60);
    clock.advanceMs(30000); // the machine slept
    countdown.runDueTimers();
    EXPECT_EQ(countdown.position(), 1);
    advanceMs(1000);
    EXPECT_EQ(countdown.position(), 2);
}

TEST(CountdownPercentTest, WholePercentageOfTheMaximum)
{
    const struct
    {
        int position, maximum, percent;
    } rows[] = {
        {30, 60, 50},       {0, 60, 0},  {1, 3, 33},   {2, 3, 66},
        {60, 60, 100},      {0, 0, 100}, {0, -5, 100}, {2000000000, 2000000000, 100},
        {1, 2000000000, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(QStringLiteral("%1 of %2").arg(row.position).arg(row.maximum).toStdString());
        EXPECT_EQ(countdownPercent(row.position, row.maximum), row.percent);
    }
}

} // namespace
