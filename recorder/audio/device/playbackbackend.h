#pragma once

#include "shared/waveformatrecord.h"

#include <QString>

// One playback device as the wave output layer drives it. The layer opens it on the owner's
// thread and then hands it to its playback thread, which makes every further call; calls never
// overlap. Results are 0 (or a byte count) on success and a negative errno-style code, as
// ALSA returns them, on failure.
class PlaybackBackend
{
public:
    virtual ~PlaybackBackend() = default;

    // Opens `deviceName` for `format`, with room for about one buffer of `bufferBytes` bytes.
    virtual int open(const QString& deviceName, const WaveFormatRecord& format,
                     qsizetype bufferBytes, int bufferCount) = 0;
    // Hands up to `count` bytes (whole frames) to the device, waiting at most `timeoutMs` for
    // room; returns the bytes taken, 0 when there was no room in time.
    virtual qint64 write(const char* data, qint64 count, int timeoutMs) = 0;
    // Bytes handed to the device that it has not played yet.
    virtual qint64 pendingBytes() = 0;
    // Holds or continues playing.
    virtual int pause(bool paused) = 0;
    // Throws away every byte not played yet; the device is ready for new bytes.
    virtual int drop() = 0;
    virtual void close() = 0;
};
