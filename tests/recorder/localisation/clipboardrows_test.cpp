#include "recorder/localisation/clipboardrows.h"
#include "shared/database.h"
#include "shared/translationstore.h"
#include "tests/support/settingsfixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Rows = std::vector<std::pair<QString, QString>>;

class ClipboardRowsTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        ASSERT_TRUE(ClipboardRows::importTable(
            db, u"ID0000\tRomână\tEnglish\nID0012\tStop\tStop it\nID0005\tUtilizatori\tUsers\n"_s));
    }
    Rows table()
    {
        Rows rows;
        for (const auto& r : db.select(u"SELECT C0, C1 FROM \"Translate\" ORDER BY rowid"_s))
            rows.emplace_back(r.value(0).toString(), r.value(1).toString());
        return rows;
    }
};

TEST(ClipboardLineTest, ReadingRuleKeepsEveryLanguageInItsPosition)
{
    const struct
    {
        const char* line;
        const char* id;
        QStringList texts;
    } cases[] = {
        {"ID0012\tStop\tStop it", "ID0012", {u"Stop"_s, u"Stop it"_s}},
        {"ID0012\t\tStop it", "ID0012", {u""_s, u"Stop it"_s}}, // two TABs: an empty language
        {"ID0012\tStop\t", "ID0012", {u"Stop"_s}},              // nothing after the last TAB
        {"ID0012\t", "ID0012", {}},
        {"id0005\tUtilizatori", "id0005", {u"Utilizatori"_s}}, // upper case only when stored
        {"xID9\ta", "xID9", {u"a"_s}},                         // "ID" anywhere in the id
        {"Limba\tRomână", "", {}},                             // no "ID" in the id
        {"ID0012 Stop", "", {}},                               // no TAB
        {"\tStop", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const ClipboardRows::Row row = ClipboardRows::readLine(QString::fromUtf8(c.line));
        EXPECT_EQ(row.id, QString::fromUtf8(c.id));
        if (!row.id.isEmpty()) {
            EXPECT_EQ(row.texts, c.texts);
        }
    }
}

TEST_F(ClipboardRowsTest, ExportThenImportGivesTheSameTable)
{
    db.exec(
        u"UPDATE \"Translate\" SET C1 = 'Renunță' || char(10) || 'Cancel' WHERE C0 = 'ID0005'"_s);
    const QString exported = ClipboardRows::exportTable(db);
    EXPECT_EQ(exported,
              u"ID0000\tRomână\tEnglish\r\nID0012\tStop\tStop it\r\nID0005\tRenunță\tCancel\r\n"_s);
    TranslationStore before;
    ASSERT_TRUE(before.open(db));

    ASSERT_EQ(ClipboardRows::importTable(db, exported), 3);
    EXPECT_EQ(ClipboardRows::exportTable(db), exported);
    TranslationStore after;
    ASSERT_TRUE(after.open(db));
    for (const char* id : {"ID0000", "ID0012", "ID0005"})
        EXPECT_EQ(after.linesOf(QString::fromLatin1(id)), before.linesOf(QString::fromLatin1(id)))
            << id;
    EXPECT_EQ(table().front().first, u"ID0000"_s);
}

TEST_F(ClipboardRowsTest, RejectedTextChangesNothing)
{
    const Rows before = table();
    for (const char* text : {"", "Limba\tRomână\nID0012\tX\tY\n", "Limba\nID0012\tX\tY\n",
                             "\nID0012\tX\tY\n", "ID0012 X Y\n"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ClipboardRows::importTable(db, QString::fromUtf8(text)));
        EXPECT_FALSE(ClipboardRows::addLanguages(db, QString::fromUtf8(text)));
        EXPECT_EQ(table(), before);
    }
}

TEST_F(ClipboardRowsTest, ImportStoresIdsInUpperCaseAndEmptyLanguagesAsEmptyLines)
{
    ASSERT_EQ(ClipboardRows::importTable(
                  db, u"ID0000\tRomână\tEnglish\nid0005\tUtilizatori\tUsers\n"
                      u"ID0041\t\tOK\nno id line\nID0042\tRenunță\r\nID00420000000\tlong\n"_s),
              4);
    EXPECT_EQ(table(), (Rows{{u"ID0000"_s, u"Română\r\nEnglish\r\n"_s},
                             {u"ID0005"_s, u"Utilizatori\r\nUsers\r\n"_s},
                             {u"ID0041"_s, u"\r\nOK\r\n"_s},
                             {u"ID0042"_s, u"Renunță\r\n"_s}}));
    TranslationStore store;
    ASSERT_TRUE(store.open(db));
    store.setState({1, false, false});
    EXPECT_EQ(store.GetTranslation(u"ID0041"_s), u"OK"_s);
    store.setState({0, false, false});
    EXPECT_EQ(store.GetTranslation(u"ID0041"_s), QString());
}

TEST_F(ClipboardRowsTest, AFailingImportLeavesTheOldTableWhole)
{
    const Rows before = table();
    // A trigger makes the third insert fail, half-way through the new rows.
    db.exec(u"CREATE TEMP TRIGGER refuse BEFORE INSERT ON \"Translate\" WHEN NEW.C0 = 'ID0003' "
            u"BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    EXPECT_THROW(ClipboardRows::importTable(db, u"ID0001\ta\tb\nID0002\tc\td\nID0003\te\tf\n"_s),
                 DatabaseError);
    EXPECT_EQ(table(), before);
}

TEST_F(ClipboardRowsTest, AddAppendsLanguagesToExistingRowsOnly)
{
    // A row edited without its final break still gets the new language on a line of its own.
    db.exec(u"UPDATE \"Translate\" SET C1 = 'Stop' || char(13) || char(10) || 'Stop it' "
            u"WHERE C0 = 'ID0012'"_s);
    ASSERT_EQ(ClipboardRows::addLanguages(
                  db, u"ID0000\tFrançais\nID0012\tArrêt\nID0099\tnew\nid0005\tlower case\n"_s),
              2);
    EXPECT_EQ(table(), (Rows{{u"ID0000"_s, u"Română\r\nEnglish\r\nFrançais\r\n"_s},
                             {u"ID0012"_s, u"Stop\r\nStop it\r\nArrêt\r\n"_s},
                             {u"ID0005"_s, u"Utilizatori\r\nUsers\r\n"_s}}));
    TranslationStore store;
    ASSERT_TRUE(store.open(db));
    EXPECT_EQ(store.languageNames(), (QStringList{u"Română"_s, u"English"_s, u"Français"_s}));
    store.setState({2, false, false});
    EXPECT_EQ(store.GetTranslation(u"ID0012"_s), u"Arrêt"_s);
}

// After a repair lost rows: the delivered rows whose ids are gone come back, the language
// names first; a row that is there keeps its text, whatever the delivered table says.
TEST_F(ClipboardRowsTest, MissingRowsAreAddedAndNoStoredTextChanges)
{
    db.exec(u"DELETE FROM \"Translate\" WHERE C0 IN ('ID0000', 'ID0005')"_s);
    db.exec(u"UPDATE \"Translate\" SET C1 = 'Oprește' WHERE C0 = 'ID0012'"_s);
    ASSERT_EQ(ClipboardRows::addMissingRows(
                  db, u"ID0000\tRomână\tEnglish\nID0005\tUtilizatori\tUsers\nID0012\tStop\tStop "
                      u"it\nid0007\tIeșire\tExit\n"_s),
              3);
    EXPECT_EQ(table(), (Rows{{u"ID0000"_s, u"Română\r\nEnglish\r\n"_s},
                             {u"ID0012"_s, u"Oprește"_s},
                             {u"ID0005"_s, u"Utilizatori\r\nUsers\r\n"_s},
                             {u"ID0007"_s, u"Ieșire\r\nExit\r\n"_s}}));
    EXPECT_EQ(ClipboardRows::addMissingRows(db, u"ID0012\tStop\tStop it\n"_s), 0);
    EXPECT_EQ(ClipboardRows::addMissingRows(db, u"not a table"_s), std::nullopt);
}

} // namespace
