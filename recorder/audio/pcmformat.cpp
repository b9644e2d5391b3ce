#include "recorder/audio/pcmformat.h"

#include <array>

namespace {

constexpr std::array<quint32, 5> kSampleRates = {8000, 11025, 22050, 44100, 48000};
constexpr int kFirstPcm = static_cast<int>(TPCMFormat::Mono8Bit8000Hz);
constexpr int kLastPcm = static_cast<int>(TPCMFormat::Stereo16bit48000Hz);

} // namespace

std::optional<WaveFormatRecord> PCMWaveFormat(TPCMFormat format)
{
    const int value = static_cast<int>(format);
    if (value < kFirstPcm || value > kLastPcm)
        return std::nullopt;
    // Four values per rate: mono 8-bit, stereo 8-bit, mono 16-bit, stereo 16-bit.
    const int index = value - kFirstPcm;
    WaveFormatRecord record;
    record.formatTag = WaveFormatRecord::kPcmTag;
    record.channels = (index % 2 == 0) ? 1 : 2;
    record.bitsPerSample = (index % 4 < 2) ? 8 : 16;
    record.samplesPerSec = kSampleRates[static_cast<std::size_t>(index / 4)];
    record.blockAlign = static_cast<quint16>(record.channels * record.bitsPerSample / 8);
    record.avgBytesPerSec = record.blockAlign * record.samplesPerSec;
    return record;
}

TPCMFormat PCMFormatOf(const WaveFormatRecord& record)
{
    for (int value = kFirstPcm; value <= kLastPcm; ++value) {
        const auto format = static_cast<TPCMFormat>(value);
        if (PCMWaveFormat(format) == record)
            return format;
    }
    return TPCMFormat::nonePCM;
}

WaveFormatRecord lineWaveFormat()
{
    return *PCMWaveFormat(TPCMFormat::Mono8Bit8000Hz);
}
