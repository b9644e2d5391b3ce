#pragma once

#include "recorder/audio/wave.h"

#include <QByteArray>

// Waves in the line format (PCM mono, 8000 Hz, 8-bit unsigned) for tests.

// Rewrites `wave` to hold exactly `samples`.
inline void writeLineWave(TWave& wave, const QByteArray& samples)
{
    wave.BeginRewritePCM(TPCMFormat::Mono8Bit8000Hz);
    wave.Write(samples.constData(), samples.size());
    wave.EndRewrite();
}

// A file image in the line format holding exactly `samples`, as a line hands it off.
inline QByteArray lineWaveImage(const QByteArray& samples)
{
    TWave wave;
    writeLineWave(wave, samples);
    return wave.image();
}

// Samples between 128 and 192 that do not repeat within 65 samples, so that a misplaced read
// or a recording's offset shows; their level is 50.
inline QByteArray distinctSamples(qsizetype count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    for (qsizetype i = 0; i < count; ++i)
        bytes[i] = char(128 + (i * 37) % 65);
    return bytes;
}
