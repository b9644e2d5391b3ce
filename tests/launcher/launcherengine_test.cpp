// The launcher's creation steps over a real main database in a temporary program folder.
#include "launcher/launcherengine.h"
#include "launcher/launchplan.h"
#include "shared/database.h"
#include "shared/settingsstore.h"
#include "tests/launcher/translatefixture.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct Stored
{
    std::optional<bool> automaticOpen;
    std::optional<int> delayOpen;
    std::optional<int> transparent;
};

void store(const TestProgramFolder& folder, const Stored& values)
{
    folder.createMainDatabase();
    Database db(u"setup"_s, TestProgramFolder::key());
    db.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
    SettingsStore s(db);
    if (values.automaticOpen) {
        ASSERT_TRUE(s.SetParam_Boolean(u"Automatic open"_s, *values.automaticOpen));
    }
    if (values.delayOpen) {
        ASSERT_TRUE(s.SetParam_Integer(u"Delay open"_s, *values.delayOpen));
    }
    if (values.transparent) {
        ASSERT_TRUE(s.SetParam_Integer(u"Transparent"_s, *values.transparent));
    }
}

TEST(LauncherEngineTest, CommandLineAndSettingsDecideCountdownEndAndOpacity)
{
    const struct
    {
        const char* name;
        QStringList arguments;
        Stored stored;
        int countdown;
        bool endAtOnce;
        int opacity;
    } rows[] = {
        {"normal start, no keys: 120 s", {}, {}, 120, false, 234},
        {"Delay open 15", {}, {std::nullopt, 15, std::nullopt}, 15, false, 234},
        {"Delay open 0", {}, {std::nullopt, 0, std::nullopt}, 0, false, 234},
        {"Delay open is used without bounds",
         {},
         {std::nullopt, 600, std::nullopt},
         600,
         false,
         234},
        {"Automatic open false ends a normal start", {}, {false, 15, std::nullopt}, 15, true, 234},
        {"Automatic open true", {}, {true, std::nullopt, std::nullopt}, 120, false, 234},
        {"Automatic open false with RESTART 30 still counts down",
         {u"RESTART"_s, u"30"_s},
         {false, std::nullopt, std::nullopt},
         30,
         false,
         234},
        {"RESTART 5 ignores Delay open",
         {u"RESTART"_s, u"5"_s},
         {true, 15, std::nullopt},
         10,
         false,
         234},
        {"RESTART alone counts down Delay open, whatever Automatic open says",
         {u"RESTART"_s},
         {false, 15, std::nullopt},
         15,
         false,
         234},
        {"Transparent -3 is opaque", {}, {std::nullopt, std::nullopt, -3}, 120, false, 255},
        {"Transparent 12 is the most transparent",
         {},
         {std::nullopt, std::nullopt, 12},
         120,
         false,
         150},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TestProgramFolder folder;
        store(folder, row.stored);
        ManualClock clock;
        LauncherEngine engine(clock, folder.path(), row.arguments);
        engine.FormCreate();
        EXPECT_TRUE(engine.databaseOpen());
        EXPECT_EQ(engine.plan().countdownSeconds, row.countdown);
        EXPECT_EQ(engine.countdown().maximum(), row.countdown);
        EXPECT_EQ(engine.plan().endAtOnce, row.endAtOnce);
        EXPECT_EQ(engine.opacity(), row.opacity);
    }
}

// The message that ends a launcher whose folder cannot be written comes from the translation
// table in the stored language, and in English when the table has no text for it.
TEST(LauncherEngineTest, FolderMessageInTheStoredLanguage)
{
    const struct
    {
        const char* name;
        std::optional<int> language;
        bool forceRightToLeft;
        QString expected;
    } rows[] = {
        {"Romanian", 0, false,
         u"Start nu poate rula: în dosarul programului %1 nu se poate scrie (Read-only)."_s},
        {"English", 1, false,
         u"Start cannot run: the program folder %1 cannot be written (Read-only)."_s},
        {"reversed after the markers are filled", 1, true,
         u"Start cannot run: the program folder %1 cannot be written (Read-only)."_s},
        {"a language without texts", 7, false,
         u"Start cannot run: the program folder %1 cannot be written (Read-only)."_s},
        {"no translation table", std::nullopt, false,
         u"Start cannot run: the program folder %1 cannot be written (Read-only)."_s},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TestProgramFolder folder;
        if (row.language)
            createDatabaseWithTexts(folder, *row.language, row.forceRightToLeft);
        ManualClock clock;
        LauncherEngine engine(clock, folder.path(), {});
        engine.FormCreate();
        EXPECT_EQ(engine.settings().language.forceRightToLeft, row.forceRightToLeft);
        const QString message = engine.folderNotWritableMessage(u"Read-only"_s);
        EXPECT_EQ(message, row.forceRightToLeft ? DreaptaStanga(row.expected.arg(folder.path()))
                                                : row.expected.arg(folder.path()));
    }
}

// Without a readable main database every setting keeps its default: the launcher counts the
// 120 s down and starts the recorder all the same.
TEST(LauncherEngineTest, MissingOrUnreadableDatabaseGivesTheDefaults)
{
    const struct
    {
        const char* name;
        bool createDatabase;
        QByteArray conf;
    } rows[] = {
        {"no database file", false, "DatabasePassword=" + TestProgramFolder::kPassword.toUtf8()},
        {"another password", true, "DatabasePassword=not the password"},
        {"no password setting", true, "; nothing here"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TestProgramFolder folder;
        if (row.createDatabase)
            store(folder, {false, 15, 12});
        QFile conf(folder.dataFolder() + u"database.conf"_s);
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
        conf.write(row.conf + '\n');
        conf.close();

        ManualClock clock;
        LauncherEngine engine(clock, folder.path(), {});
        engine.FormCreate();
        EXPECT_FALSE(engine.databaseOpen());
        EXPECT_EQ(engine.countdown().maximum(), 120);
        EXPECT_FALSE(engine.plan().endAtOnce);
        EXPECT_EQ(engine.opacity(), 234);
        if (!row.createDatabase) {
            EXPECT_FALSE(QFile::exists(folder.mainDatabase())) << "the launcher created it";
        }
    }
}

TEST(LauncherOpacityTest, TableOfTheTransparencySteps)
{
    const int expected[] = {255, 244, 234, 224, 213, 202, 192, 182, 171, 160, 150};
    for (int step = 0; step <= 10; ++step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(launcherOpacity(step), expected[step]);
    }
    EXPECT_EQ(launcherOpacity(-3), 255);
    EXPECT_EQ(launcherOpacity(12), 150);
    EXPECT_EQ(launcherOpacity(std::numeric_limits<int>::min()), 255);
}

} // namespace
