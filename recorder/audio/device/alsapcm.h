#pragma once

#include "shared/waveformatrecord.h"

#include <QString>
#include <alsa/asoundlib.h>
#include <poll.h>
#include <vector>

// An ALSA PCM opened non-blocking in a wave format: the common part of the capture and
// playback backends. The handle is closed by the destructor or by close().
class AlsaPcm
{
public:
    AlsaPcm() = default;
    ~AlsaPcm() { close(); }
    AlsaPcm(const AlsaPcm&) = delete;
    AlsaPcm& operator=(const AlsaPcm&) = delete;

    // Opens `deviceName` in `stream` direction, interleaved, in the sample format, channel
    // count and rate of `format` (ALSA may convert the rate). The device's ring buffer is asked
    // for about `bufferTimeUs`, in periods of about `periodTimeUs`. 0 or an ALSA error code;
    // -EINVAL for a format that is not integer PCM of 8, 16, 24 or 32 bits.
    int open(const QString& deviceName, snd_pcm_stream_t stream, const WaveFormatRecord& format,
             unsigned bufferTimeUs, unsigned periodTimeUs);
    void close();

    snd_pcm_t* handle() const { return m_pcm; }
    int bytesPerFrame() const { return m_bytesPerFrame; }
    bool canPause() const { return m_canPause; }
    snd_pcm_uframes_t bufferFrames() const { return m_bufferFrames; }

    // Waits at most `timeoutMs` until the device can be read or written: `frames` frames
    // captured or room for them (0: a period, or what the device asks for). 1 ready, 0 timed
    // out or woken through `wakeFd` (an eventfd, -1 for none; a wake-up is consumed), or the
    // error code of a device that needs recovering (recover) or has failed. Unlike
    // snd_pcm_wait, this never spins: descriptors that signal while fewer frames are there
    // are answered with a sleep for about the missing frames.
    int wait(int timeoutMs, int wakeFd = -1, snd_pcm_uframes_t frames = 0);
    // Brings the device back after an overrun, underrun or suspend; other codes are returned
    // as they are.
    int recover(int code);

private:
    int configure(const WaveFormatRecord& format, unsigned bufferTimeUs, unsigned periodTimeUs);

    snd_pcm_t* m_pcm = nullptr;
    int m_bytesPerFrame = 0;
    unsigned m_rate = 0;
    snd_pcm_uframes_t m_availMin = 1;
    std::vector<pollfd> m_pollFds;
    bool m_canPause = false;
    snd_pcm_uframes_t m_bufferFrames = 0;
};
