#pragma once

#include "shared/waveformatrecord.h"

#include <QByteArrayView>
#include <atomic>
#include <vector>

// The lowest and the highest sample of a stretch of a wave, as fractions of full scale
// (-1 ... 1; silence is 0).
struct WavePeak
{
    float low = 0;
    float high = 0;

    bool operator==(const WavePeak&) const = default;
};

// The waveform of a recording at a fixed resolution: the peak of each of a number of equal
// stretches of its samples, all channels together. A display of any width draws from it by
// joining neighbouring stretches, so the samples are read once per recording.
class WavePeaks
{
public:
    // About a pixel of a wide screen per stretch, whatever the recording's length.
    static constexpr int kDefaultBuckets = 4096;

    WavePeaks() = default;

    // The peaks of `samples` in `format` (PCM, 8 bits unsigned or 16 bits signed little-endian,
    // any number of channels) in `buckets` stretches, fewer when there are fewer sample frames.
    // Another format, no samples or a count below 1 give no peaks. `cancelled`, when given, is
    // looked at between stretches: a computation asked to stop gives no peaks.
    static WavePeaks compute(QByteArrayView samples, const WaveFormatRecord& format,
                             int buckets = kDefaultBuckets,
                             const std::atomic_bool* cancelled = nullptr);

    bool empty() const { return m_peaks.empty(); }
    int size() const { return int(m_peaks.size()); }
    const WavePeak& at(int bucket) const { return m_peaks.at(size_t(bucket)); }

    // The peak of column `column` of `columns` equal columns: the stretches it covers joined
    // (at least the one under it). A flat peak when there are no peaks or the column is not
    // one of them.
    WavePeak column(int column, int columns) const;

private:
    std::vector<WavePeak> m_peaks;
};
