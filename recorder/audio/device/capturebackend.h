#pragma once

#include "waveformatrecord.h"

#include <QString>

// One capture device as the wave input layer drives it. The layer opens it on the owner's
// thread and then hands it to its capture thread, which makes every further call; calls never
// overlap. Results are 0 (or a byte count) on success and a negative errno-style code, as
// ALSA returns them, on failure.
class CaptureBackend
{
public:
    virtual ~CaptureBackend() = default;

    // Opens `deviceName` for `format`; a format the device does not take fails here. The
    // device keeps at least `bufferCount` buffers of `bufferBytes` bytes.
    virtual int open(const QString& deviceName, const WaveFormatRecord& format,
                     qsizetype bufferBytes, int bufferCount) = 0;
    // Starts (or, after stop, restarts) capturing.
    virtual int start() = 0;
    // Copies up to `maxBytes` captured bytes (whole frames) into `data`, waiting at most
    // `timeoutMs` for the first of them; 0 when none came in time.
    virtual qint64 read(char* data, qint64 maxBytes, int timeoutMs) = 0;
    // Stops capturing; bytes not yet read are dropped.
    virtual int stop() = 0;
    virtual void close() = 0;
};
