#pragma once

#include "shared/waveformatrecord.h"

#include <QByteArray>

// Volume applied to the samples themselves, since an ALSA device may have no mixer. The
// volume word is the wave-out form: low 16 bits the left channel, high 16 bits the right one,
// 0xFFFF = unchanged. Samples of 8 bits are unsigned around 128, wider ones signed
// little-endian; channels after the second follow the left volume.
void applySoftwareVolume(QByteArray& samples, const WaveFormatRecord& format, quint32 volumeWord);

// The volume word of two percentages 0 ... 100 (x 65535 / 100, rounded to nearest).
quint32 volumeWord(quint16 leftPercent, quint16 rightPercent);
// A channel's percentage in a volume word (x 100 / 65535, rounded to nearest).
quint16 volumeLeftPercent(quint32 word);
quint16 volumeRightPercent(quint32 word);
