#pragma once

#include "recorder/audio/device/alsapcm.h"
#include "recorder/audio/device/playbackbackend.h"

// Playback on an ALSA PCM device.
class AlsaPlaybackBackend final : public PlaybackBackend
{
public:
    int open(const QString& deviceName, const WaveFormatRecord& format, qsizetype bufferBytes,
             int bufferCount) override;
    qint64 write(const char* data, qint64 count, int timeoutMs) override;
    qint64 pendingBytes() override;
    int pause(bool paused) override;
    int drop() override;
    void close() override;

private:
    AlsaPcm m_pcm;
    bool m_paused = false;
};
