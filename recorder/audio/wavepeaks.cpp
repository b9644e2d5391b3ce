#include "recorder/audio/wavepeaks.h"

#include <algorithm>

namespace {

// One stretch of 8-bit unsigned samples (128 is silence).
WavePeak peakOf8Bit(const unsigned char* begin, const unsigned char* end)
{
    unsigned char low = 255;
    unsigned char high = 0;
    for (const unsigned char* p = begin; p < end; ++p) {
        low = std::min(low, *p);
        high = std::max(high, *p);
    }
    return {float(int(low) - 128) / 128.0f, float(int(high) - 128) / 128.0f};
}

// One stretch of 16-bit signed little-endian samples.
WavePeak peakOf16Bit(const unsigned char* begin, const unsigned char* end)
{
    int low = 32767;
    int high = -32768;
    for (const unsigned char* p = begin; p + 1 < end; p += 2) {
        const int sample = int(qint16(quint16(p[0]) | quint16(quint16(p[1]) << 8)));
        low = std::min(low, sample);
        high = std::max(high, sample);
    }
    return {float(low) / 32768.0f, float(high) / 32768.0f};
}

} // namespace

WavePeaks WavePeaks::compute(QByteArrayView samples, const WaveFormatRecord& format, int buckets,
                             const std::atomic_bool* cancelled)
{
    WavePeaks result;
    const bool pcm8 = format.bitsPerSample == 8;
    const bool pcm16 = format.bitsPerSample == 16;
    if (format.formatTag != WaveFormatRecord::kPcmTag || format.channels == 0 ||
        format.blockAlign != format.channels * format.bitsPerSample / 8 || !(pcm8 || pcm16) ||
        buckets < 1)
        return result;
    const qint64 frames = samples.size() / format.blockAlign;
    if (frames == 0)
        return result;
    const qint64 count = std::min<qint64>(buckets, frames);
    const auto* data = reinterpret_cast<const unsigned char*>(samples.data());
    result.m_peaks.reserve(size_t(count));
    for (qint64 bucket = 0; bucket < count; ++bucket) {
        if (cancelled != nullptr && cancelled->load(std::memory_order_relaxed))
            return {};
        // Stretch `bucket` holds the frames from bucket x frames / count on: every frame is in
        // exactly one stretch, and none is empty.
        const qint64 first = bucket * frames / count;
        const qint64 last = (bucket + 1) * frames / count;
        const unsigned char* begin = data + first * format.blockAlign;
        const unsigned char* end = data + last * format.blockAlign;
        result.m_peaks.push_back(pcm8 ? peakOf8Bit(begin, end) : peakOf16Bit(begin, end));
    }
    return result;
}

WavePeak WavePeaks::column(int column, int columns) const
{
    if (m_peaks.empty() || columns < 1 || column < 0 || column >= columns)
        return {};
    const qint64 n = qint64(m_peaks.size());
    const qint64 first = qint64(column) * n / columns;
    const qint64 last = std::max(first + 1, qint64(column + 1) * n / columns);
    WavePeak joined = m_peaks[size_t(first)];
    for (qint64 i = first + 1; i < last; ++i) {
        joined.low = std::min(joined.low, m_peaks[size_t(i)].low);
        joined.high = std::max(joined.high, m_peaks[size_t(i)].high);
    }
    return joined;
}
