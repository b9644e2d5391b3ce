#pragma once

// Hand-built wave images for the wave tests, written from the file layout itself rather than
// from the code under test.

#include <QByteArray>
#include <QtEndian>
#include <optional>

namespace wavetest {

inline QByteArray le16(quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 2);
}

inline QByteArray le32(quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 4);
}

// A chunk: id, size (the body's own unless given), body, and a pad byte for an odd body.
inline QByteArray chunk(const char* id, const QByteArray& body,
                        std::optional<quint32> sizeField = std::nullopt)
{
    QByteArray bytes = QByteArray(id, 4) + le32(sizeField.value_or(quint32(body.size()))) + body;
    if (body.size() % 2 != 0)
        bytes.append('\0');
    return bytes;
}

// "RIFF", its size (that of "WAVE" + the chunks unless given), "WAVE", the chunks.
inline QByteArray riff(const QByteArray& chunks, std::optional<quint32> sizeField = std::nullopt)
{
    return "RIFF" + le32(sizeField.value_or(quint32(4 + chunks.size()))) + "WAVE" + chunks;
}

// The 16-byte "fmt " body of PCM with the given channels, rate and bits.
inline QByteArray pcm16(quint16 channels = 1, quint32 rate = 8000, quint16 bits = 8)
{
    const quint16 blockAlign = quint16(channels * bits / 8);
    return le16(1) + le16(channels) + le32(rate) + le32(blockAlign * rate) + le16(blockAlign) +
           le16(bits);
}

// The 18-byte form: the 16 bytes and an extra size of 0.
inline QByteArray pcm18(quint16 channels = 1, quint32 rate = 8000, quint16 bits = 8)
{
    return pcm16(channels, rate, bits) + le16(0);
}

// The silent template of the lines, byte for byte: "RIFF", 38, "WAVE", "fmt ", 16, PCM mono
// 8000/8000, block 1, 8 bits, "data", 2, 128, 128.
inline QByteArray lineTemplate()
{
    return "RIFF" + le32(38) + "WAVE" + "fmt " + le32(16) + le16(1) + le16(1) + le32(8000) +
           le32(8000) + le16(1) + le16(8) + "data" + le32(2) + "\x80\x80";
}

// The 46-byte header this system writes for `dataSize` bytes of line-format samples.
inline QByteArray lineHeader(quint32 dataSize)
{
    return "RIFF" + le32(38 + dataSize + (dataSize % 2)) + "WAVE" + "fmt " + le32(18) + le16(1) +
           le16(1) + le32(8000) + le32(8000) + le16(1) + le16(8) + le16(0) + "data" +
           le32(dataSize);
}

// Samples that differ from byte to byte, so that a misplaced or lost byte shows.
inline QByteArray samplePattern(qsizetype count, int seed = 0)
{
    QByteArray bytes(count, '\0');
    for (qsizetype i = 0; i < count; ++i)
        bytes[i] = char((i * 7 + seed) % 251);
    return bytes;
}

} // namespace wavetest
