#include "shared/database.h"
#include "shared/settingsstore.h"
#include "shared/translationstore.h"
#include "tests/support/settingsfixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class TranslationStoreTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        db.createTable(TranslateTable::kName, TranslateTable::layout());
    }
    void addRow(const QString& id, const QString& text)
    {
        db.exec(u"INSERT INTO \"Translate\" (C0, C1) VALUES (?, ?)"_s, {id, text});
    }
    QString lookup(const QString& id, int language, bool reverse = false)
    {
        store.setState({language, false, reverse});
        return store.GetTranslation(id);
    }

    TranslationStore store;
};

TEST(TextLinesTest, EveryLineBreakEndsALineAndAFinalOneAddsNone)
{
    const struct
    {
        const char* text;
        QStringList lines;
    } cases[] = {
        {"", {}},
        {"\r\n", {u""_s}},
        {"Stop", {u"Stop"_s}},
        {"Stop\r\n", {u"Stop"_s}},
        {"a\r\nb\r\n", {u"a"_s, u"b"_s}},
        {"a\nb\rc\r\nd", {u"a"_s, u"b"_s, u"c"_s, u"d"_s}},
        {"a\r\n\r\nc", {u"a"_s, u""_s, u"c"_s}},
        {"a\n\r", {u"a"_s, u""_s}}, // LF then CR: two breaks
        {"\r\nEnglish\r\n", {u""_s, u"English"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(splitTextLines(QString::fromUtf8(c.text)), c.lines);
    }
}

TEST(TextLinesTest, ReversalIsByCodeUnit)
{
    EXPECT_EQ(DreaptaStanga(u"Stop"_s), u"potS"_s);
    EXPECT_EQ(DreaptaStanga(u"Închide"_s), u"edihcnÎ"_s);
    EXPECT_EQ(DreaptaStanga(QString()), QString());
    // A surrogate pair comes out with its two halves swapped, as the rule says.
    const QString pair = QString::fromUtf16(u"a\U0001F600");
    EXPECT_EQ(DreaptaStanga(pair), QString::fromUtf16(u"\xDE00\xD83D"
                                                      u"a"));
}

TEST_F(TranslationStoreTest, LookupFollowsTheLanguageLineWithoutFallback)
{
    addRow(u"ID0000"_s, u"Română\r\nEnglish\r\n"_s);
    addRow(u"ID0012"_s, u"Stop\r\nStop it\r\n"_s);
    addRow(u"ID0005"_s, u"Utilizatori\r\n"_s); // a break at the end is no English line
    addRow(u"ID0041"_s, u"\r\nOK\r\n"_s);      // an empty Romanian line
    addRow(u"ID0042"_s, u"Renunță\nCancel"_s); // written with bare LF, no final break
    addRow(u"ID0012"_s, u"second row\r\nof one id\r\n"_s);
    ASSERT_TRUE(store.open(db));

    const struct
    {
        const char* id;
        int language;
        bool reverse;
        const char* text;
    } cases[] = {
        {"ID0012", 0, false, "Stop"},
        {"ID0012", 1, false, "Stop it"}, // the first row of an id counts
        {"ID0012", 2, false, ""},        // a row with two lines has no language 2
        {"ID0012", -1, false, ""},       // a negative language has no line
        {"ID0012", 0, true, "potS"},
        {"ID0099", 0, true, ""}, // no row, reversed or not
        {"ID0099", 0, false, ""},
        {"id0012", 0, false, ""}, // ids compare exactly
        {"ID0005", 0, false, "Utilizatori"},
        {"ID0005", 1, false, ""},
        {"ID0041", 0, false, ""}, // empty, not the English text
        {"ID0041", 1, false, "OK"},
        {"ID0042", 1, false, "Cancel"},
        {"ID0012' OR c0<>'", 0, false, ""}, // an id is never part of an expression
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " language " + std::to_string(c.language));
        EXPECT_EQ(lookup(QString::fromUtf8(c.id), c.language, c.reverse),
                  QString::fromUtf8(c.text));
    }
    EXPECT_EQ(store.linesOf(u"ID0005"_s)->size(), 1);
    EXPECT_EQ(store.languageNames(), (QStringList{u"Română"_s, u"English"_s}));
    // Lookups, found or not, leave the table as it was: every row still there and readable.
    EXPECT_EQ(db.selectValue(u"SELECT count(*) FROM \"Translate\""_s)->toInt(), 6);
    EXPECT_EQ(lookup(u"ID0042"_s, 0), u"Renunță"_s);
}

TEST_F(TranslationStoreTest, AMissingTableGivesEmptyTextsAndOpeningAgainReadsTheNewRows)
{
    Database other(u"other"_s, TestProgramFolder::key());
    other.open(folder.path() + u"other.dbe"_s, Database::OpenMode::CreateIfMissing);
    EXPECT_FALSE(store.open(other));
    EXPECT_FALSE(store.isOpen());
    EXPECT_EQ(lookup(u"ID0000"_s, 0), QString());
    EXPECT_TRUE(store.languageNames().isEmpty());
    EXPECT_FALSE(other.tableExists(TranslateTable::kName)); // the lookup creates nothing

    addRow(u"ID0012"_s, u"Stop\r\n"_s);
    ASSERT_TRUE(store.open(db));
    EXPECT_EQ(lookup(u"ID0012"_s, 0), u"Stop"_s);
    db.exec(u"UPDATE \"Translate\" SET C1 = 'Oprește' WHERE C0 = 'ID0012'"_s);
    EXPECT_EQ(lookup(u"ID0012"_s, 0), u"Stop"_s); // the table in memory until opened again
    ASSERT_TRUE(store.open(db));
    EXPECT_EQ(lookup(u"ID0012"_s, 0), u"Oprește"_s);

    db.close();
    EXPECT_FALSE(store.open(db));
    EXPECT_EQ(lookup(u"ID0012"_s, 0), QString());
}

TEST_F(TranslationStoreTest, LanguageSettingsAreReadOnlyWhenStored)
{
    const LanguageState start{3, true, false};
    EXPECT_EQ(loadLanguageState(s, start), start);
    ASSERT_TRUE(s.SetParam_Boolean(u"Force right to left"_s, true));
    EXPECT_EQ(loadLanguageState(s, start), (LanguageState{3, true, true}));

    ASSERT_TRUE(saveLanguageState(s, {1, false, true}));
    EXPECT_EQ(loadLanguageState(s), (LanguageState{1, false, true}));
    EXPECT_EQ(s.GetParam_Integer(u"Language"_s, -7), 1);
}

} // namespace
