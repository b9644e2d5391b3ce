#include "launcher/launchercommandline.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(LauncherCommandLineTest, RestartDelayIsClampedAndDefaultsToThirty)
{
    const struct
    {
        const char* name;
        QStringList arguments;
        bool restart;
        std::optional<int> delay;
    } rows[] = {
        {"no arguments", {}, false, std::nullopt},
        {"5 is raised to the minimum", {u"RESTART"_s, u"5"_s}, true, 10},
        {"300 is lowered to the maximum", {u"RESTART"_s, u"300"_s}, true, 90},
        {"a non-number gives 30", {u"RESTART"_s, u"abc"_s}, true, 30},
        {"a number too large for an int gives 30", {u"RESTART"_s, u"99999999999"_s}, true, 30},
        {"an empty second argument gives 30", {u"RESTART"_s, QString()}, true, 30},
        {"a negative delay is raised", {u"RESTART"_s, u"-7"_s}, true, 10},
        {"the bounds pass unchanged (10)", {u"RESTART"_s, u"10"_s}, true, 10},
        {"the bounds pass unchanged (90)", {u"RESTART"_s, u"90"_s}, true, 90},
        {"RESTART alone has no delay", {u"RESTART"_s}, true, std::nullopt},
        {"the word is case-sensitive", {u"restart"_s, u"5"_s}, false, std::nullopt},
        {"only the first argument counts", {u"x"_s, u"RESTART"_s, u"5"_s}, false, std::nullopt},
        {"further arguments are ignored", {u"RESTART"_s, u"45"_s, u"7"_s}, true, 45},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const LauncherCommandLine line = LauncherCommandLine::parse(row.arguments);
        EXPECT_EQ(line.restartRequested, row.restart);
        EXPECT_EQ(line.restartDelaySeconds, row.delay);
    }
}

} // namespace
