#include "recorder/browser/calllistcolumns.h"
#include "recorder/browser/calllistdisplay.h"
#include "shared/database.h"
#include "shared/settingsstore.h"
#include "tests/support/testprogramfolder.h"

#include <climits>
#include <gtest/gtest.h>

namespace {

using namespace CallListColumns;

// Every value of the two displays is the same (the colour sets set by set).
void expectSame(const CallListDisplay& actual, const CallListDisplay& expected)
{
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(testing::Message() << "colour set " << n);
        EXPECT_EQ(actual.colourSets.set(n), expected.colourSets.set(n));
    }
    EXPECT_EQ(actual.widths, expected.widths);
    EXPECT_EQ(actual.c4Visible, expected.c4Visible);
    EXPECT_EQ(actual.c5Visible, expected.c5Visible);
    EXPECT_EQ(actual.c6Visible, expected.c6Visible);
    EXPECT_EQ(actual.coloursDisplay, expected.coloursDisplay);
    EXPECT_EQ(actual.rightAlignment, expected.rightAlignment);
}

// The delivered main database and the settings store over it.
class CallListDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createMainDatabase();
        db.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
    }
    // A row of "Parameters" with its name and no value in any column.
    void putWithoutValue(const QString& key)
    {
        db.exec(QStringLiteral("INSERT INTO \"Parameters\" (cxn) VALUES (?)"), {key});
    }
    CallListDisplay loaded()
    {
        CallListDisplay display;
        loadCallListDisplay(display, settings);
        return display;
    }

    TestProgramFolder folder;
    Database db{QStringLiteral("CalvetraDatabase"), TestProgramFolder::key()};
    SettingsStore settings{db};
};

TEST_F(CallListDisplayTest, AbsentKeysKeepTheDesignValues)
{
    const CallListDisplay display = loaded();
    expectSame(display, CallListDisplay{});
    EXPECT_EQ(display.widths, (std::array<int, kShownCount>{15, 12, 15, 32, 15, 22, 22, 15}));
    EXPECT_EQ(display.colourSets.set(4).background, DesignColour{0xFF000018});
    EXPECT_EQ(display.colourSets.baseFont().pointSize, 10);
}

TEST_F(CallListDisplayTest, PresentKeysAreRead)
{
    ASSERT_TRUE(settings.SetParam_String(QStringLiteral("Font name2"), QStringLiteral("Arial")));
    ASSERT_TRUE(settings.SetParam_Integer(QStringLiteral("Font size3"), 14));
    ASSERT_TRUE(settings.SetParam_Integer(QStringLiteral("Font color4"), 0x123456));
    ASSERT_TRUE(settings.SetParam_Boolean(QStringLiteral("Font bold1"), true));
    ASSERT_TRUE(settings.SetParam_Boolean(QStringLiteral("Font italic2"), true));
    ASSERT_TRUE(settings.SetParam_Integer(QStringLiteral("Background color3"), 0x654321));
    ASSERT_TRUE(settings.SetParam_Integer(QStringLiteral("Background color1"), int(0xFF00000F)));
    ASSERT_TRUE(settings.SetParam_Integer(QStringLiteral("Field1"), 20));
    ASSERT_TRUE(settings.SetParam_Integer(QStringLiteral("Field8"), 9));
    ASSERT_TRUE(settings.SetParam_Boolean(QStringLiteral("Field5 visible"), false));
    // Names compare without regard to case.
    ASSERT_TRUE(settings.SetParam_Boolean(QStringLiteral("FIELD6 VISIBLE"), false));

    CallListDisplay expected;
    expected.colourSets.set(2).font.name = QStringLiteral("Arial");
    expected.colourSets.set(3).font.pointSize = 14;
    expected.colourSets.set(4).font.colour = DesignColour{0x123456};
    expected.colourSets.set(1).font.bold = true;
    expected.colourSets.set(2).font.italic = true;
    expected.colourSets.set(3).background = DesignColour{0x654321};
    expected.colourSets.set(1).background = DesignColour{0xFF00000F};
    expected.widths[0] = 20;
    expected.widths[7] = 9;
    expected.c5Visible = false;
    expected.c6Visible = false;
    expectSame(loaded(), expected);
}

TEST_F(CallListDisplayTest, StoredWidthsAreKeptWithinTheRangeTheOptionsEdit)
{
    const struct
    {
        const char* name;
        int stored;
        int used;
    } cases[] = {
        {"zero stays zero", 0, 0},     {"negative", -4, 0},      {"one", 1, 1},
        {"the options' most", 50, 50}, {"past the end", 51, 50}, {"huge", 1 << 30, 50},
        {"most negative", INT_MIN, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(settings.SetParam_Integer(QStringLiteral("Field2"), c.stored));
        EXPECT_EQ(loaded().widths[1], c.used);
    }
    EXPECT_EQ(kColumnWidthRange.low, 0);
    EXPECT_EQ(kColumnWidthRange.high, 50);
}

TEST_F(CallListDisplayTest, KeysWithoutValueGiveTheSettingsTableDefaults)
{
    for (int n = 1; n <= kShownCount; ++n)
        putWithoutValue(QStringLiteral("Field%1").arg(n));
    putWithoutValue(QStringLiteral("Font size2"));
    putWithoutValue(QStringLiteral("Field5 visible"));
    CallListDisplay hidden;
    hidden.c5Visible = false;
    loadCallListDisplay(hidden, settings);
    EXPECT_EQ(hidden.widths, (std::array<int, kShownCount>{15, 12, 15, 30, 10, 25, 25, 15}));
    EXPECT_EQ(hidden.colourSets.set(2).font.pointSize, 11);
    EXPECT_TRUE(hidden.c5Visible) << "a row without a value shows the column";
    // A stored 0 and a stored false are values, not missing ones.
    ASSERT_TRUE(settings.SetParam_Integer(QStringLiteral("Field4"), 0));
    ASSERT_TRUE(settings.SetParam_Boolean(QStringLiteral("Field5 visible"), false));
    EXPECT_EQ(loaded().widths[3], 0);
    EXPECT_FALSE(loaded().c5Visible);
}

TEST_F(CallListDisplayTest, TitlesOfExtensionAndNumberFollowTheTrunkAndDurationColumns)
{
    const struct
    {
        bool c5, c6;
        const char* c3Id;
        const char* c4Id;
    } cases[] = {
        {true, true, "ID0031", "ID0032"},
        {false, true, "ID0070", "ID0071"},
        {true, false, "ID0070", "ID0071"},
        {false, false, "ID0070", "ID0071"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "C5 " << c.c5 << ", C6 " << c.c6);
        CallListDisplay display;
        display.c5Visible = c.c5;
        display.c6Visible = c.c6;
        const ExtensionTitleIds ids = extensionTitleIds(c.c5, c.c6);
        EXPECT_EQ(ids.c3, QLatin1StringView(c.c3Id));
        EXPECT_EQ(ids.c4, QLatin1StringView(c.c4Id));
        EXPECT_EQ(display.title(C3), callListTitleText(ids.c3));
        EXPECT_EQ(display.title(C4), callListTitleText(ids.c4));
        EXPECT_FALSE(display.title(C3).isEmpty());
        EXPECT_FALSE(display.title(C4).isEmpty());
        // The other titles never change, and only C4 to C6 can be hidden.
        EXPECT_EQ(display.title(C5), QStringLiteral("Trunchi"));
        EXPECT_EQ(display.title(C8), QStringLiteral("Tip apel"));
        EXPECT_EQ(display.visible(C5), c.c5);
        EXPECT_EQ(display.visible(C6), c.c6);
        EXPECT_TRUE(display.visible(C3));
        EXPECT_FALSE(display.visible(C9));
        EXPECT_FALSE(display.visible(CNP));
    }
}

} // namespace
