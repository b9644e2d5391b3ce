#pragma once

#include <QByteArray>
#include <QtGlobal>

// The format of a wave, as the "fmt " chunk of a RIFF WAVE file describes it. Its file form is
// 18 bytes - format tag, channels, samples per second, bytes per second, block align, bits per
// sample, extra size - followed by the extra bytes. Two records are the same format when all
// their fields and extra bytes are equal.
struct WaveFormatRecord
{
    static constexpr quint16 kPcmTag = 1;
    // The fixed part of the file form, up to and including the extra size.
    static constexpr qsizetype kFixedBytes = 18;
    // The extra size is a 16-bit field.
    static constexpr qsizetype kMaxExtraBytes = 0xFFFF;

    quint16 formatTag = 0;
    quint16 channels = 0;
    quint32 samplesPerSec = 0;
    quint32 avgBytesPerSec = 0;
    quint16 blockAlign = 0;
    quint16 bitsPerSample = 0;
    // The extra bytes; their count is the record's extra size.
    QByteArray extra;

    bool operator==(const WaveFormatRecord&) const = default;

    // The 18 + extra bytes of the file form (the extra size is written as extra.size()).
    QByteArray toBytes() const;

    // Milliseconds to bytes: bytes per second x ms / 1000 rounded to nearest, then cut down to
    // whole blocks when a block is 2 bytes or more, so that a position never splits a sample.
    // 0 for ms <= 0.
    quint64 bytesForMs(qint64 ms) const;
    // Bytes to milliseconds: bytes x 1000 / bytes per second, rounded to nearest. 0 when the
    // format has no bytes per second (a damaged file), rather than a division by zero.
    qint64 msForBytes(qint64 bytes) const;
};
