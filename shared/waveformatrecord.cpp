#include "shared/waveformatrecord.h"

#include <QtEndian>
#include <algorithm>

namespace {

template <typename T> void appendLittleEndian(QByteArray& bytes, T value)
{
    char buffer[sizeof(T)];
    qToLittleEndian(value, buffer);
    bytes.append(buffer, sizeof(T));
}

} // namespace

QByteArray WaveFormatRecord::toBytes() const
{
    QByteArray bytes;
    bytes.reserve(kFixedBytes + extra.size());
    appendLittleEndian(bytes, formatTag);
    appendLittleEndian(bytes, channels);
    appendLittleEndian(bytes, samplesPerSec);
    appendLittleEndian(bytes, avgBytesPerSec);
    appendLittleEndian(bytes, blockAlign);
    appendLittleEndian(bytes, bitsPerSample);
    appendLittleEndian(bytes, static_cast<quint16>(std::min(extra.size(), kMaxExtraBytes)));
    bytes.append(extra.first(std::min(extra.size(), kMaxExtraBytes)));
    return bytes;
}

quint64 WaveFormatRecord::bytesForMs(qint64 ms) const
{
    if (ms <= 0)
        return 0;
    // Whole seconds and the rest apart, so that no product can overflow: the seconds are
    // capped far beyond any data size a header can describe.
    const quint64 seconds = std::min<quint64>(static_cast<quint64>(ms / 1000), 0xFFFFFFFFu);
    const quint64 restMs = static_cast<quint64>(ms % 1000);
    quint64 bytes = avgBytesPerSec * seconds + (avgBytesPerSec * restMs + 500) / 1000;
    if (blockAlign >= 2)
        bytes -= bytes % blockAlign;
    return bytes;
}

qint64 WaveFormatRecord::msForBytes(qint64 bytes) const
{
    if (avgBytesPerSec == 0 || bytes <= 0)
        return 0;
    const qint64 perSecond = avgBytesPerSec;
    return bytes / perSecond * 1000 + ((bytes % perSecond) * 1000 + perSecond / 2) / perSecond;
}
