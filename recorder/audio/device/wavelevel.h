#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// The level of one buffer of PCM samples, 0 ... 100, as OnLevel reports it. 8-bit samples are
// unsigned with 128 as silence, and only the upward excursion counts: level = (peak - 128) x
// 100 div 127 for a peak of 128 or more, else 0. 16-bit samples are signed little-endian:
// level = highest positive sample x 100 div 32767. An empty buffer is 0; other sample sizes
// give -1.
int waveLevel(QByteArrayView samples, quint16 bitsPerSample);
