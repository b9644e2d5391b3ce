#include "recorder/browser/rowlook.h"

ColourSets::ColourSets()
{
    m_sets[0].font.colour = DesignColour{0xFF0000};  // blue
    m_sets[0].background = DesignColour{0xFFFFFF};   // white
    m_sets[1].font.colour = DesignColour{0x800000};  // navy
    m_sets[1].background = DesignColour{0x00FF00};   // lime
    m_sets[2].font.colour = DesignColour{0x00FFFF};  // yellow
    m_sets[2].background = DesignColour{0x0000FF};   // red
    m_sets[3].font.colour = DesignColour{0xFF0000};  // blue
    m_sets[3].background = DesignColour{0xFF000018}; // the tooltip background
}

int colourSetOfKind(const QString& c10)
{
    if (c10 == u"1")
        return 2;
    if (c10 == u"0" || c10 == u"6" || c10 == u"7" || c10 == u"8")
        return 1;
    if (c10 == u"2")
        return 3;
    if (c10 == u"3")
        return 4;
    return 0;
}

CellLook cellLook(const CallRecordRow& row, int recordNumber, bool selected, bool coloursDisplay,
                  const ColourSets& sets)
{
    CellLook look;
    if (selected) {
        FontSpec font = sets.baseFont();
        font.colour = kSelectedFontColour;
        font.bold = true;
        look.background = kSelectedBackground;
        look.font = font;
        return look;
    }
    if (coloursDisplay) {
        look.colourSet = colourSetOfKind(row.c10);
        if (look.colourSet != 0) {
            const ColourSet& set = sets.set(look.colourSet);
            look.background = set.background;
            look.font = set.font;
        }
        return look;
    }
    look.background = recordNumber % 2 != 0 ? kOddRowBackground : kEvenRowBackground;
    return look;
}

RowIcon iconOf(const CallRecordRow& row, const QString& playingRecordingId)
{
    if (row.c9.isEmpty())
        return RowIcon::None;
    if (row.c9 == playingRecordingId)
        return RowIcon::Playing;
    return row.c11 ? RowIcon::Voice : RowIcon::NotVoice;
}

QString rowIconHintId(RowIcon icon)
{
    switch (icon) {
    case RowIcon::None:
        return {};
    case RowIcon::Voice:
        return QStringLiteral("ID1112");
    case RowIcon::NotVoice:
        return QStringLiteral("ID1113");
    case RowIcon::Playing:
        return QStringLiteral("ID1114");
    }
    return {};
}

QString rowIconDesignHint(RowIcon icon)
{
    switch (icon) {
    case RowIcon::None:
        return {};
    case RowIcon::Voice:
        return QStringLiteral("Înregistrare voce: dublu clic pentru redare");
    case RowIcon::NotVoice:
        return QStringLiteral("Înregistrare sunet: dublu clic pentru redare");
    case RowIcon::Playing:
        return QStringLiteral("Se redă această înregistrare");
    }
    return {};
}

std::array<ColourLegendEntry, 4> colourLegend()
{
    return {{{1, "ID1115"}, {2, "ID0060"}, {3, "ID0061"}, {4, "ID0062"}}};
}
