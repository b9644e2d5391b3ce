#pragma once

#include "shared/waveformatrecord.h"

#include <QString>

// One capture device as the wave input layer drives it. The layer opens it on the owner's
// thread and then hands it to its capture thread, which makes every further call except
// wakeUp; calls never overlap. Results are 0 (or a byte count) on success and a negative
// errno-style code, as ALSA returns them, on failure.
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
    // `timeoutMs` for them (a backend may return with fewer, as soon as there are any); 0
    // when none came in time or wakeUp ended the wait first.
    virtual qint64 read(char* data, qint64 maxBytes, int timeoutMs) = 0;
    // Any thread, as long as the backend exists: ends the wait of the read in progress, or of
    // the next read if none is waiting, so that the capture thread sees a command at once. A
    // backend without it lets reads run to their timeout.
    virtual void wakeUp() {}
    // Whether the device opened is still there, for a device whose loss a read cannot show:
    // 0, or the code of the device's loss. A sound server moves the stream of a source that
    // went away to another source, so the stream goes on delivering, another line's audio.
    virtual int checkPresent() { return 0; }
    // Stops capturing; bytes not yet read are dropped.
    virtual int stop() = 0;
    virtual void close() = 0;
};
