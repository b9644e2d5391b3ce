#pragma once

#include "shared/waveformatrecord.h"

#include <optional>

// The PCM formats a wave device or a wave can be set to by name: nonePCM, then for the sample
// rates 8000, 11025, 22050, 44100 and 48000 Hz in this order, mono 8-bit, stereo 8-bit, mono
// 16-bit and stereo 16-bit.
enum class TPCMFormat
{
    nonePCM = 0,
    Mono8Bit8000Hz,
    Stereo8bit8000Hz,
    Mono16bit8000Hz,
    Stereo16bit8000Hz,
    Mono8bit11025Hz,
    Stereo8bit11025Hz,
    Mono16bit11025Hz,
    Stereo16bit11025Hz,
    Mono8bit22050Hz,
    Stereo8bit22050Hz,
    Mono16bit22050Hz,
    Stereo16bit22050Hz,
    Mono8bit44100Hz,
    Stereo8bit44100Hz,
    Mono16bit44100Hz,
    Stereo16bit44100Hz,
    Mono8bit48000Hz,
    Stereo8bit48000Hz,
    Mono16bit48000Hz,
    Stereo16bit48000Hz,
};

// The format record of a PCM value: tag 1, block align = channels x bits / 8, bytes per
// second = block align x samples per second, no extra bytes. nullopt for nonePCM and for
// values outside the twenty.
std::optional<WaveFormatRecord> PCMWaveFormat(TPCMFormat format);

// The PCM value whose record equals `record`; nonePCM for anything else.
TPCMFormat PCMFormatOf(const WaveFormatRecord& record);

// The format of every audio line: PCM mono, 8000 samples per second, 8-bit unsigned.
WaveFormatRecord lineWaveFormat();

// A silent sample of the line format (8-bit samples are unsigned).
inline constexpr char kSilentLineSample = '\x80';
