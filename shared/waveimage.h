#pragma once

#include "shared/waveformatrecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// Reading and writing the layout of a RIFF WAVE file image (byte 0 = the "R" of "RIFF").

// The largest image a RIFF file can be: its 8-byte header and a 32-bit RIFF size.
inline constexpr qint64 kMaxWaveImageBytes = 8 + qint64(0xFFFFFFFF);

// Where the samples of a wave image lie, and their format.
struct WaveImageLayout
{
    WaveFormatRecord format;
    // Position of the first data byte in the image.
    qint64 dataOffset = 0;
    // Bytes of the data chunk; all of them lie inside the image.
    qint64 dataSize = 0;
};

// The outcome of parsing an image: its layout, or why it is not a wave.
struct WaveImageParse
{
    std::optional<WaveImageLayout> layout;
    // Empty when the image is a wave.
    QString failure;
};

// Parses an image: the "RIFF" chunk of form "WAVE" at the start, then inside it the first
// "fmt " chunk (other chunks skipped with their pad bytes), then after that the first "data"
// chunk. Chunks after the data chunk are ignored. The "fmt " chunk may have any size from 14
// bytes on; the 14- and 16-byte forms lack the later fields, which read as 0.
//
// Every size field is checked against the bytes that are really there: a chunk that claims
// more than the image holds makes the image invalid, so that nothing is ever read outside it
// and nothing is allocated from a size field. The RIFF size is only trusted to end the chunk
// search early; a RIFF size beyond the image (as with the absent pad byte of an odd data size,
// or a writer that never closed it) searches to the end of the image.
WaveImageParse parseWaveImage(QByteArrayView image);

// The header this system writes in front of the samples: "RIFF", "WAVE", a "fmt " chunk of the
// format's 18 + extra bytes (padded to an even size), and the "data" chunk's header; its sizes
// are those of `dataSize` data bytes. 46 bytes for a PCM format.
QByteArray waveImageHeader(const WaveFormatRecord& format, qint64 dataSize);
// The size of that header, which is the data offset of an image this system writes.
qint64 waveImageHeaderSize(const WaveFormatRecord& format);
// The most data bytes such a header can describe (the RIFF size, which also counts the pad
// byte of an odd data size, is a 32-bit field).
qint64 maxWaveDataSize(const WaveFormatRecord& format);

// Closes the two open sizes of an image laid out by waveImageHeader whose data starts at
// `dataOffset`: the data size := `dataSize`, the RIFF size := everything after its field up to
// the data's end, plus a pad byte when `dataSize` is odd. The pad byte itself is never part of
// the image, so the image ends right after the last sample.
void closeWaveImageSizes(QByteArray& image, qint64 dataOffset, qint64 dataSize);
