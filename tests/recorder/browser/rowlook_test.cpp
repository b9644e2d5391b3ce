#include "recorder/browser/calllistcolumns.h"
#include "recorder/browser/designcolour.h"
#include "recorder/browser/rowlook.h"

#include <gtest/gtest.h>

namespace {

CallRecordRow rowOfKind(const QString& c10)
{
    CallRecordRow row;
    row.c10 = c10;
    return row;
}

TEST(RowLook, ColourSetByKindWithColoursOn)
{
    // Sets distinguishable from one another and from the grid's default.
    ColourSets sets;
    for (int n = 1; n <= 4; ++n)
        sets.set(n).background = DesignColour{quint32(0x100 * n)};
    const struct
    {
        const char* name;
        QString c10;
        int set;
    } cases[] = {
        {"incoming call", QStringLiteral("1"), 2},
        {"outgoing call", QStringLiteral("2"), 3},
        {"internal call", QStringLiteral("3"), 4},
        {"recorder line", QStringLiteral("0"), 1},
        {"audio channel line", QStringLiteral("6"), 1},
        {"extension line", QStringLiteral("7"), 1},
        {"trunk line", QStringLiteral("8"), 1},
        {"kind 4", QStringLiteral("4"), 0},
        {"kind 5", QStringLiteral("5"), 0},
        {"empty kind", QString(), 0},
        {"kind with a space", QStringLiteral(" 1"), 0},
        {"two digits", QStringLiteral("10"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CellLook look = cellLook(rowOfKind(c.c10), 1, false, true, sets);
        EXPECT_EQ(look.colourSet, c.set);
        if (c.set == 0) {
            EXPECT_FALSE(look.background);
            EXPECT_FALSE(look.font);
        } else {
            EXPECT_EQ(look.background, sets.set(c.set).background);
            EXPECT_EQ(look.font, sets.set(c.set).font);
        }
    }
}

TEST(RowLook, ColoursOffAlternateByRecordNumberWithoutTouchingTheFont)
{
    const ColourSets sets;
    for (const QString& kind : {QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("4")}) {
        SCOPED_TRACE(kind.toStdString());
        const CellLook first = cellLook(rowOfKind(kind), 1, false, false, sets);
        const CellLook second = cellLook(rowOfKind(kind), 2, false, false, sets);
        EXPECT_EQ(first.background, kOddRowBackground);
        EXPECT_EQ(second.background, kEvenRowBackground);
        EXPECT_EQ(first.colourSet, 0);
        EXPECT_FALSE(first.font);
        EXPECT_FALSE(second.font);
    }
}

TEST(RowLook, SelectedCellWinsOverEveryRule)
{
    ColourSets sets;
    sets.set(1).font.name = QStringLiteral("Base font");
    for (bool colours : {true, false}) {
        for (const QString& kind : {QStringLiteral("1"), QStringLiteral("7"), QString()}) {
            SCOPED_TRACE(
                QStringLiteral("colours %1, kind '%2'").arg(colours).arg(kind).toStdString());
            const CellLook look = cellLook(rowOfKind(kind), 3, true, colours, sets);
            EXPECT_EQ(look.background, kSelectedBackground);
            ASSERT_TRUE(look.font);
            EXPECT_EQ(look.font->colour, kSelectedFontColour);
            EXPECT_TRUE(look.font->bold);
            EXPECT_EQ(look.font->name, QStringLiteral("Base font"));
        }
    }
}

TEST(RowLook, StartValuesOfTheColourSets)
{
    const ColourSets sets;
    const struct
    {
        int set;
        quint32 font;
        quint32 background;
    } cases[] = {
        {1, 0xFF0000, 0xFFFFFF},
        {2, 0x800000, 0x00FF00},
        {3, 0x00FFFF, 0x0000FF},
        {4, 0xFF0000, 0xFF000018},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        EXPECT_EQ(sets.set(c.set).font.colour.value, c.font);
        EXPECT_EQ(sets.set(c.set).background.value, c.background);
        EXPECT_EQ(sets.set(c.set).font.pointSize, 10);
        EXPECT_EQ(sets.set(c.set).font.name, QStringLiteral("Tahoma"));
        EXPECT_FALSE(sets.set(c.set).font.bold || sets.set(c.set).font.italic);
    }
}

TEST(DesignColour, PlainColoursAreBlueGreenRed)
{
    const struct
    {
        const char* name;
        quint32 value;
        int red, green, blue;
        quint32 argb;
    } cases[] = {
        {"red", 0x0000FF, 255, 0, 0, 0xFFFF0000},
        {"blue", 0xFF0000, 0, 0, 255, 0xFF0000FF},
        {"navy", 0x800000, 0, 0, 128, 0xFF000080},
        {"selected background", 0xA9EBFE, 0xFE, 0xEB, 0xA9, 0xFFFEEBA9},
        {"stray top byte", 0x12345678, 0x78, 0x56, 0x34, 0xFF785634},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DesignColour colour{c.value};
        EXPECT_FALSE(colour.isSystem());
        EXPECT_FALSE(colour.paletteRole());
        EXPECT_EQ(colour.red(), c.red);
        EXPECT_EQ(colour.green(), c.green);
        EXPECT_EQ(colour.blue(), c.blue);
        EXPECT_EQ(colour.argb(), c.argb);
    }
}

TEST(DesignColour, SystemColoursMapToPaletteRoles)
{
    const struct
    {
        const char* name;
        quint32 value;
        std::optional<PaletteRole> role;
    } cases[] = {
        {"tooltip background", 0xFF000018, PaletteRole::ToolTipBase},
        {"tooltip text", 0xFF000017, PaletteRole::ToolTipText},
        {"window background", 0xFF000005, PaletteRole::Base},
        {"window text", 0xFF000008, PaletteRole::Text},
        {"button face", 0xFF00000F, PaletteRole::Button},
        {"highlight", 0xFF00000D, PaletteRole::Highlight},
        {"scroll bar (number 0)", 0xFF000000, PaletteRole::Button},
        {"undefined number 25", 0xFF000019, std::nullopt},
        {"number past the table", 0xFF0000FF, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DesignColour colour{c.value};
        EXPECT_TRUE(colour.isSystem());
        EXPECT_EQ(colour.paletteRole(), c.role);
    }
    // Not a system colour: something besides the number is set below the top byte.
    EXPECT_FALSE(DesignColour{0xFF010018}.isSystem());
}

TEST(RowIcon, IconOfTheCallTypeCell)
{
    const QString playing = QStringLiteral("2024031410000012345678");
    const struct
    {
        const char* name;
        QString c9;
        bool c11;
        QString playingId;
        RowIcon icon;
    } cases[] = {
        {"call without recording", QString(), true, playing, RowIcon::None},
        {"no recording while nothing plays", QString(), false, QString(), RowIcon::None},
        {"voice recording", QStringLiteral("2024031410000011111111"), true, playing,
         RowIcon::Voice},
        {"recording that is not voice", QStringLiteral("2024031410000011111111"), false, playing,
         RowIcon::NotVoice},
        {"voice recording now playing", playing, true, playing, RowIcon::Playing},
        {"non-voice recording now playing", playing, false, playing, RowIcon::Playing},
        {"playback ended: the voice icon returns", playing, true, QString(), RowIcon::Voice},
        {"playback ended: the non-voice icon returns", playing, false, QString(),
         RowIcon::NotVoice},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CallRecordRow row;
        row.c9 = c.c9;
        row.c11 = c.c11;
        EXPECT_EQ(iconOf(row, c.playingId), c.icon);
    }
}

TEST(CallListColumns, TitlesOfExtensionAndNumberFollowTrunkAndDurationVisibility)
{
    const struct
    {
        bool c5, c6;
        const char* c3;
        const char* c4;
    } cases[] = {
        {true, true, "ID0031", "ID0032"},
        {false, true, "ID0070", "ID0071"},
        {true, false, "ID0070", "ID0071"},
        {false, false, "ID0070", "ID0071"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("C5 %1, C6 %2").arg(c.c5).arg(c.c6).toStdString());
        const auto ids = CallListColumns::extensionTitleIds(c.c5, c.c6);
        EXPECT_EQ(ids.c3, QLatin1StringView(c.c3));
        EXPECT_EQ(ids.c4, QLatin1StringView(c.c4));
    }
}

TEST(CallListColumns, NamesTitlesAndWidthsOutsideTheColumnsAreEmpty)
{
    EXPECT_EQ(CallListColumns::fieldName(CallListColumns::C1), QStringLiteral("C1"));
    EXPECT_EQ(CallListColumns::fieldName(CallListColumns::CNP), QStringLiteral("CNP"));
    EXPECT_EQ(CallListColumns::untranslatedTitle(CallListColumns::C8), QStringLiteral("Tip apel"));
    EXPECT_EQ(CallListColumns::defaultWidth(CallListColumns::C4), 32);
    for (int column : {-1, int(CallListColumns::Count), 1000}) {
        SCOPED_TRACE(column);
        EXPECT_TRUE(CallListColumns::fieldName(column).isEmpty());
        EXPECT_TRUE(CallListColumns::untranslatedTitle(column).isEmpty());
        EXPECT_EQ(CallListColumns::defaultWidth(column), 0);
    }
}

} // namespace
