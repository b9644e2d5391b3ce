#include "recorder/base/runningconfig.h"
#include "recorder/users/closedecision.h"
#include "shared/translationstore.h"
#include "tests/support/deliveredtexts.h"
#include "tests/support/testprogramfolder.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

enum Answer
{
    NotAsked,
    Confirmed,
    Cancelled,
    Fails
};

bool answer(Answer a)
{
    if (a == Fails)
        throw std::runtime_error("database gone");
    return a == Confirmed;
}

TEST(CloseDecisionTest, CloseRules)
{
    const struct
    {
        const char* name;
        bool forced, exitRequested, inTray, withPassword;
        int recording;
        Answer credentials, recordingQuestion;
        CloseAnswer result;
    } cases[] = {
        {"plain close", false, false, false, false, 0, NotAsked, NotAsked, CloseAnswer::Allow},
        {"tray hides", false, false, true, false, 0, NotAsked, NotAsked,
         CloseAnswer::MinimiseToTray},
        {"exit from tray", false, true, true, false, 0, NotAsked, NotAsked, CloseAnswer::Allow},
        {"forced asks nothing", true, false, true, true, 3, NotAsked, NotAsked, CloseAnswer::Allow},
        {"password confirmed", false, true, true, true, 0, Confirmed, NotAsked, CloseAnswer::Allow},
        {"password cancelled", false, true, true, true, 0, Cancelled, NotAsked,
         CloseAnswer::Refuse},
        {"tray before password", false, false, true, true, 0, NotAsked, NotAsked,
         CloseAnswer::MinimiseToTray},
        {"password check fails", false, false, false, true, 0, Fails, NotAsked, CloseAnswer::Allow},
        {"recording confirmed", false, false, false, false, 2, NotAsked, Confirmed,
         CloseAnswer::Allow},
        {"recording cancelled", false, false, false, false, 1, NotAsked, Cancelled,
         CloseAnswer::Refuse},
        {"recording question fails", false, false, false, false, 1, NotAsked, Fails,
         CloseAnswer::Allow},
        {"password asks instead", false, false, false, true, 2, Cancelled, NotAsked,
         CloseAnswer::Refuse},
        {"tray hides a recording recorder", false, false, true, false, 2, NotAsked, NotAsked,
         CloseAnswer::MinimiseToTray},
        {"exit while recording", false, true, true, false, 4, NotAsked, Cancelled,
         CloseAnswer::Refuse},
        {"forced while recording", true, false, false, false, 4, NotAsked, NotAsked,
         CloseAnswer::Allow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunningConfig config;
        config.closeInTray = c.inTray;
        config.closeWithPassword = c.withPassword;
        bool credentialsAsked = false;
        int askedForLines = 0;
        const CloseQuestions questions{[&] {
                                           credentialsAsked = true;
                                           return answer(c.credentials);
                                       },
                                       [&](int lines) {
                                           askedForLines = lines;
                                           return answer(c.recordingQuestion);
                                       }};
        EXPECT_EQ(decideClose({c.forced, c.exitRequested, c.recording}, config, questions),
                  c.result);
        EXPECT_EQ(credentialsAsked, c.credentials != NotAsked);
        EXPECT_EQ(askedForLines, c.recordingQuestion != NotAsked ? c.recording : 0);
    }
}

TEST(CloseDecisionTest, NoQuestionInstalledAllowsTheClose)
{
    RunningConfig config;
    config.closeWithPassword = true;
    EXPECT_EQ(decideClose({false, false, 3}, config, {}), CloseAnswer::Allow);
}

TEST(CloseDecisionTest, RecordingQuestionNamesTheLines)
{
    TestProgramFolder folder;
    Database db(QStringLiteral("texts"), TestProgramFolder::key());
    db.open(folder.path() + QStringLiteral("texts.dbe"), Database::OpenMode::CreateIfMissing);
    const struct
    {
        const char* name;
        int language, lines;
        QString question;
    } cases[] = {
        {"Romanian, three", 0, 3, QStringLiteral("3 linii înregistrează. Închideți?")},
        {"Romanian, one", 0, 1, QStringLiteral("1 linie înregistrează. Închideți?")},
        {"English, eight", 1, 8, QStringLiteral("8 lines are recording. Close?")},
        {"English, one", 1, 1, QStringLiteral("1 line is recording. Close?")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TranslationStore translations;
        openDeliveredTexts(db, translations, c.language);
        EXPECT_EQ(recordingCloseQuestion(translations, c.lines), c.question);
    }
}

} // namespace
