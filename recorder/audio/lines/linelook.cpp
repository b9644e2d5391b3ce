#include "recorder/audio/lines/linelook.h"

#include "shared/durationtext.h"

#include <algorithm>
#include <array>

int meterSegmentsLit(int level)
{
    level = std::clamp(level, 0, 100);
    return level / 10 + (level % 10 > 5 ? 1 : 0);
}

LineColour meterSegmentColour(int segment, int segmentsLit)
{
    static constexpr std::array<LineColour, kMeterSegments> kLit{{
        {192, 239, 129},
        {177, 235, 99},
        {254, 245, 141},
        {254, 240, 75},
        {253, 201, 142},
        {253, 182, 102},
        {253, 166, 162},
        {253, 140, 134},
        {252, 104, 97},
        {251, 65, 55},
    }};
    if (segment < 1 || segment > kMeterSegments || segmentsLit < segment)
        return kMeterOffColour;
    return kLit[static_cast<size_t>(segment - 1)];
}

LineColour buttonColour(bool lineActive, bool hovered)
{
    if (!lineActive)
        return kButtonInactiveColour;
    return hovered ? kButtonHoverColour : kButtonNormalColour;
}

QString lineCaption(const QString& word, int line)
{
    return word + QLatin1Char(' ') + QString::number(line);
}

QString inactiveLineCaption(const QString& word, int line, const QString& suffix)
{
    return lineCaption(word, line) + QStringLiteral(" (") + suffix + QLatin1Char(')');
}

QString runningLineCaption(const QString& word, int line, qint64 runMs,
                           std::optional<qint64> segmentMs)
{
    QString caption = lineCaption(word, line) + QStringLiteral(" (") + Calculeazadurata(runMs);
    if (segmentMs)
        caption += QLatin1Char('/') + Calculeazadurata(*segmentMs);
    return caption + QLatin1Char(')');
}
