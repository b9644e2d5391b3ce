#include "recorder/base/runningconfig.h"
#include "recorder/core/instantrecall.h"
#include "recorder/users/currentuser.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(RecallableLinesTest, AnOperatorHasTheLinesOfTheExtensionOthersEveryLineThatIsOn)
{
    RunningConfig config;
    config.lines[1] = {u"line2"_s, true, u"105"_s, 7};
    config.lines[4] = {u"line5"_s, true, u" 106 "_s, 7};
    config.lines[5] = {u"line6"_s, false, u"107"_s, 7};
    config.lines[6] = {u"line7"_s, true, u"106"_s, 3};
    const struct
    {
        const char* name;
        QString rights;
        QString extension;
        std::vector<int> lines;
    } rows[] = {
        {"nobody logged in", CurrentUser::kNoRights, u"105"_s, {}},
        {"an operator's own line", u"User"_s, u"105"_s, {2}},
        {"an extension with two lines", u"User"_s, u"106"_s, {5, 7}},
        {"the extension of a line that is off", u"User"_s, u"107"_s, {}},
        {"an operator without an extension", u"User"_s, QString(), {}},
        {"an extension no line has", u"User"_s, u"999"_s, {}},
        {"a supervisor", u"Supervisor"_s, QString(), {2, 5, 7}},
        {"an administrator with an extension", u"Administrator"_s, u"105"_s, {2, 5, 7}},
        {"rights the recorder does not know", u"Guest"_s, u"105"_s, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CurrentUser user;
        user.UserRights = row.rights;
        user.UserExtension = row.extension;
        EXPECT_EQ(recallableLines(user, config), row.lines);
    }
}

} // namespace
