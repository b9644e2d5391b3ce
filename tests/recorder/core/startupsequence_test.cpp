#include "recorder/core/startupsequence.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace {

TEST(StartupSequenceTest, StepsRunInSequenceOrderWhateverTheOrderOfAdding)
{
    StartupSequence seq;
    std::vector<int> ran;
    seq.add(StartupStep::EnableTimers, [&] { ran.push_back(3); });
    seq.add(StartupStep::DeleteTempFiles, [&] { ran.push_back(1); });
    seq.add(StartupStep::DeleteTempFiles, [&] { ran.push_back(2); });
    EXPECT_EQ(seq.run(), std::nullopt);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(StartupSequenceTest, OnlyTheCallListSettingsAndConnectionStepsMayFailAndGoOn)
{
    const auto fail = [] {
        throw std::runtime_error("x");
    };
    for (auto passedOver : {StartupStep::OpenRecords, StartupStep::DisplaySettings,
                            StartupStep::SearchWindows, StartupStep::ServerConnection}) {
        StartupSequence seq;
        bool lastRan = false;
        seq.add(passedOver, fail);
        seq.add(StartupStep::EnableTimers, [&] { lastRan = true; });
        EXPECT_EQ(seq.run(), std::nullopt);
        EXPECT_TRUE(lastRan);
    }
    StartupSequence seq;
    bool lastRan = false;
    seq.add(StartupStep::CreateQueues, fail);
    seq.add(StartupStep::EnableTimers, [&] { lastRan = true; });
    EXPECT_EQ(seq.run(), StartupStep::CreateQueues);
    EXPECT_FALSE(lastRan);
}

} // namespace
