#include "shared/waveimage.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace {

constexpr qint64 kChunkHeaderBytes = 8;
// "RIFF", its size, "WAVE".
constexpr qint64 kRiffHeaderBytes = 12;
constexpr qint64 kShortestFmtBytes = 14;

// Callers have checked that the bytes lie inside the image.
quint32 readU32(QByteArrayView image, qint64 at)
{
    return qFromLittleEndian<quint32>(image.data() + at);
}

quint16 readU16(QByteArrayView image, qint64 at)
{
    return qFromLittleEndian<quint16>(image.data() + at);
}

bool hasId(QByteArrayView image, qint64 at, const char (&id)[5])
{
    return std::memcmp(image.data() + at, id, 4) == 0;
}

void writeU32(QByteArray& image, qint64 at, quint32 value)
{
    qToLittleEndian(value, image.data() + at);
}

struct Chunk
{
    qint64 bodyOffset = 0;
    quint32 size = 0;
    // Where the next chunk starts: after the body and its pad byte.
    qint64 next() const { return bodyOffset + size + (size & 1); }
};

// The first chunk `id` whose header lies in [from, end). Each step moves forward by at least
// the 8 header bytes, so the search ends whatever the sizes say.
std::optional<Chunk> findChunk(QByteArrayView image, qint64 from, qint64 end, const char (&id)[5])
{
    qint64 at = from;
    while (at + kChunkHeaderBytes <= end) {
        const Chunk chunk{at + kChunkHeaderBytes, readU32(image, at + 4)};
        if (hasId(image, at, id))
            return chunk;
        at = chunk.next();
    }
    return std::nullopt;
}

WaveImageParse failed(QString reason)
{
    return WaveImageParse{std::nullopt, std::move(reason)};
}

QString claims(const char* chunk, quint32 size, qint64 present)
{
    return QStringLiteral("the \"%1\" chunk claims %2 bytes but the image holds only %3")
        .arg(QLatin1String(chunk))
        .arg(size)
        .arg(present);
}

} // namespace

WaveImageParse parseWaveImage(QByteArrayView image)
{
    const qint64 imageSize = image.size();
    if (imageSize == 0)
        return failed(QStringLiteral("the image is empty"));
    if (imageSize < kRiffHeaderBytes || !hasId(image, 0, "RIFF") || !hasId(image, 8, "WAVE"))
        return failed(QStringLiteral("the image does not start with a RIFF WAVE header"));
    const quint32 riffSize = readU32(image, 4);
    if (riffSize < 4)
        return failed(
            QStringLiteral("the RIFF size %1 leaves no room for the form type").arg(riffSize));
    const qint64 riffEnd = std::min(8 + qint64(riffSize), imageSize);

    const std::optional<Chunk> fmt = findChunk(image, kRiffHeaderBytes, riffEnd, "fmt ");
    if (!fmt)
        return failed(QStringLiteral("the image has no \"fmt \" chunk"));
    if (fmt->size < kShortestFmtBytes)
        return failed(QStringLiteral("the \"fmt \" chunk of %1 bytes is shorter than 14 bytes")
                          .arg(fmt->size));
    const qint64 fmtPresent = imageSize - fmt->bodyOffset;
    if (fmt->size > fmtPresent)
        return failed(claims("fmt ", fmt->size, fmtPresent));

    const qint64 at = fmt->bodyOffset;
    WaveFormatRecord format;
    format.formatTag = readU16(image, at);
    format.channels = readU16(image, at + 2);
    format.samplesPerSec = readU32(image, at + 4);
    format.avgBytesPerSec = readU32(image, at + 8);
    format.blockAlign = readU16(image, at + 12);
    if (fmt->size >= 16)
        format.bitsPerSample = readU16(image, at + 14);
    if (fmt->size >= WaveFormatRecord::kFixedBytes) {
        const quint16 extraSize = readU16(image, at + 16);
        if (extraSize > fmt->size - WaveFormatRecord::kFixedBytes)
            return failed(QStringLiteral("the extra size %1 runs past the \"fmt \" chunk of %2 "
                                         "bytes")
                              .arg(extraSize)
                              .arg(fmt->size));
        format.extra = image.sliced(at + WaveFormatRecord::kFixedBytes, extraSize).toByteArray();
    }

    const std::optional<Chunk> data = findChunk(image, fmt->next(), riffEnd, "data");
    if (!data)
        return failed(QStringLiteral("the image has no \"data\" chunk after its \"fmt \" chunk"));
    const qint64 dataPresent = imageSize - data->bodyOffset;
    if (data->size > dataPresent)
        return failed(claims("data", data->size, dataPresent));

    return WaveImageParse{WaveImageLayout{std::move(format), data->bodyOffset, data->size}, {}};
}

qint64 waveImageHeaderSize(const WaveFormatRecord& format)
{
    const qint64 fmtSize = WaveFormatRecord::kFixedBytes + format.extra.size();
    return kRiffHeaderBytes + kChunkHeaderBytes + fmtSize + (fmtSize & 1) + kChunkHeaderBytes;
}

qint64 maxWaveDataSize(const WaveFormatRecord& format)
{
    // RIFF size = header after the RIFF size field + data + pad byte <= 0xFFFFFFFF.
    return qint64(0xFFFFFFFF) - (waveImageHeaderSize(format) - 8) - 1;
}

QByteArray waveImageHeader(const WaveFormatRecord& format, qint64 dataSize)
{
    const QByteArray record = format.toBytes();
    QByteArray header;
    header.reserve(waveImageHeaderSize(format));
    header.append("RIFF", 4).append(4, '\0').append("WAVE", 4);
    header.append("fmt ", 4);
    char size[4];
    qToLittleEndian(static_cast<quint32>(record.size()), size);
    header.append(size, 4).append(record);
    if (record.size() % 2 != 0)
        header.append('\0');
    header.append("data", 4).append(4, '\0');
    closeWaveImageSizes(header, header.size(), dataSize);
    return header;
}

void closeWaveImageSizes(QByteArray& image, qint64 dataOffset, qint64 dataSize)
{
    const qint64 riffSize = dataOffset - 8 + dataSize + (dataSize & 1);
    writeU32(image, 4, static_cast<quint32>(riffSize));
    writeU32(image, dataOffset - 4, static_cast<quint32>(dataSize));
}
