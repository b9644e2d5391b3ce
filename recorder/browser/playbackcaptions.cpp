#include "recorder/browser/playbackcaptions.h"

#include "shared/durationtext.h"

QString playbackPositionCaption(const MessageTexts& texts, qint64 positionMs, qint64 lengthMs)
{
    return messageText(texts, 11) + QLatin1Char(' ') + Calculeazadurata(positionMs) +
           QStringLiteral(" / ") + messageText(texts, 12) + QLatin1Char(' ') +
           Calculeazadurata(lengthMs);
}

QString playbackVolumeCaption(const MessageTexts& texts, int volumePercent)
{
    return messageText(texts, 13) + QLatin1Char(' ') + QString::number(volumePercent) +
           QStringLiteral(" %");
}
