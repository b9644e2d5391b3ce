#include "recorder/base/runningconfig.h"
#include "recorder/users/closedecision.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

TEST(CloseDecisionTest, CloseRules)
{
    enum Credentials
    {
        NotAsked,
        Confirmed,
        Cancelled,
        Fails
    };
    const struct
    {
        bool forced, exitRequested, inTray, withPassword;
        Credentials credentials;
        CloseAnswer answer;
        bool asked;
    } cases[] = {
        {false, false, false, false, NotAsked, CloseAnswer::Allow, false},
        {false, false, true, false, NotAsked, CloseAnswer::MinimiseToTray, false},
        {false, true, true, false, NotAsked, CloseAnswer::Allow, false},
        {true, false, true, true, NotAsked, CloseAnswer::Allow, false},
        {false, true, true, true, Confirmed, CloseAnswer::Allow, true},
        {false, true, true, true, Cancelled, CloseAnswer::Refuse, true},
        {false, false, true, true, Cancelled, CloseAnswer::MinimiseToTray, false},
        {false, false, false, true, Fails, CloseAnswer::Allow, true},
    };
    for (const auto& c : cases) {
        RunningConfig config;
        config.closeInTray = c.inTray;
        config.closeWithPassword = c.withPassword;
        bool asked = false;
        const auto check = [&] {
            asked = true;
            if (c.credentials == Fails)
                throw std::runtime_error("database gone");
            return c.credentials == Confirmed;
        };
        EXPECT_EQ(decideClose({c.forced, c.exitRequested}, config, check), c.answer)
            << c.forced << c.exitRequested << c.inTray << c.withPassword;
        EXPECT_EQ(asked, c.asked);
    }
}

} // namespace
