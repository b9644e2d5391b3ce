#pragma once

#include <QString>
#include <optional>

// How a line of the lines window looks: its level meter, its button colours and its caption.
// Functions of the line's state, so that a test checks them without a display.

// A colour as red, green and blue parts (0 ... 255).
struct LineColour
{
    int red = 0;
    int green = 0;
    int blue = 0;

    friend bool operator==(const LineColour&, const LineColour&) = default;
};

inline constexpr int kMeterSegments = 10;
inline constexpr LineColour kButtonNormalColour{99, 160, 228};
inline constexpr LineColour kButtonHoverColour{255, 164, 72};
inline constexpr LineColour kButtonInactiveColour{128, 128, 128};
inline constexpr LineColour kMeterOffColour{182, 184, 203};

// Segments lit for a level of 0 ... 100: the tens, plus one when the units are above 5 (so 15
// lights one and 16 two). Levels outside the range are taken as the nearest end.
int meterSegmentsLit(int level);
// The colour of meter segment `segment` (1 = lowest ... 10 = highest) while `segmentsLit` are
// lit: its own lit colour, from green at the bottom to red at the top, or the off colour.
LineColour meterSegmentColour(int segment, int segmentsLit);
// A player button: grey on an inactive line, otherwise the mouse-over colour while the mouse
// is over it and the normal colour when it is not. The close button is always active.
LineColour buttonColour(bool lineActive, bool hovered);

// The word before the line number (`word`), a blank and the line number.
QString lineCaption(const QString& word, int line);
// The caption of a line that does not record: as lineCaption, then " (", `suffix`, ")".
QString inactiveLineCaption(const QString& word, int line, const QString& suffix);
// The caption of a recording line: as lineCaption, then the run time in brackets; a continuous
// line adds "/" and the length of its open segment (`segmentMs`).
QString runningLineCaption(const QString& word, int line, qint64 runMs,
                           std::optional<qint64> segmentMs);
