#pragma once

#include "recorder/archive/callrecordrow.h"
#include "recorder/browser/designcolour.h"

#include <QString>
#include <array>
#include <optional>

// A font of a colour set as the settings describe it.
struct FontSpec
{
    QString name = QStringLiteral("Tahoma");
    int pointSize = 10;
    DesignColour colour;
    bool bold = false;
    bool italic = false;

    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

// One colour set of the call list: a font and a background.
struct ColourSet
{
    FontSpec font;
    DesignColour background;

    friend bool operator==(const ColourSet&, const ColourSet&) = default;
};

// The four colour sets: 1 recordings (and the grid's base font), 2 incoming calls, 3 outgoing
// calls, 4 internal calls. Built with the start values the list has before any setting is read.
struct ColourSets
{
    ColourSets();

    // Set `number` (1 to 4).
    const ColourSet& set(int number) const { return m_sets.at(size_t(number - 1)); }
    ColourSet& set(int number) { return m_sets.at(size_t(number - 1)); }
    // The grid's base font: the font of set 1.
    const FontSpec& baseFont() const { return set(1).font; }

    friend bool operator==(const ColourSets&, const ColourSets&) = default;

private:
    std::array<ColourSet, 4> m_sets;
};

// The colour set of a row of kind `c10` (1 to 4), or 0 when none applies and the row keeps the
// grid's default drawing.
int colourSetOfKind(const QString& c10);

// How one data cell is drawn. An empty background or font leaves the grid's own.
struct CellLook
{
    // The colour set applied (1 to 4), 0 when none.
    int colourSet = 0;
    std::optional<DesignColour> background;
    std::optional<FontSpec> font;
};

inline constexpr DesignColour kSelectedBackground{0xA9EBFE};
inline constexpr DesignColour kSelectedFontColour{0x800000};
inline constexpr DesignColour kOddRowBackground{0xEDDAC9};
inline constexpr DesignColour kEvenRowBackground{0xF5EBE2};

// The look of a cell of `row`, the `recordNumber`-th row of the list (counted from 1): the
// selected cell in its own colours, otherwise the row's colour set when colours are displayed,
// otherwise alternating backgrounds by odd and even record number.
CellLook cellLook(const CallRecordRow& row, int recordNumber, bool selected, bool coloursDisplay,
                  const ColourSets& sets);

// The picture drawn over the call-type cell (C8).
enum class RowIcon
{
    None,     // no recording attached: the call-type text shows
    Voice,    // a voice recording
    NotVoice, // a recording that is not voice
    Playing,  // the recording now loaded in the player
};

// The icon of `row` while `playingRecordingId` is loaded in the player (empty: none).
RowIcon iconOf(const CallRecordRow& row, const QString& playingRecordingId);

// The text id of the hint of a row's picture (empty for RowIcon::None), and its design text
// for when the interface texts are not applied yet.
QString rowIconHintId(RowIcon icon);
QString rowIconDesignHint(RowIcon icon);

// One entry of the colour sets' legend: the set and the text id of the rows it colours.
struct ColourLegendEntry
{
    int colourSet = 0;
    const char* captionId = nullptr;
};
// The legend in set order: 1 recordings without call data (kinds 0, 6, 7, 8), 2 incoming,
// 3 outgoing, 4 internal calls (as colourSetOfKind assigns them).
std::array<ColourLegendEntry, 4> colourLegend();
