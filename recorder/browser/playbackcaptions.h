#pragma once

#include "recorder/base/messagetexts.h"

#include <QString>

// The two captions of the playback page while the player is active.

// Entry 11, a blank, the position, " / ", entry 12, a blank, the length; both as HH:MM:SS.
QString playbackPositionCaption(const MessageTexts& texts, qint64 positionMs, qint64 lengthMs);
// Entry 13, a blank, the volume as a decimal integer and " %".
QString playbackVolumeCaption(const MessageTexts& texts, int volumePercent);
