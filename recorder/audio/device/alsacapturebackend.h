#pragma once

#include "recorder/audio/device/alsapcm.h"
#include "recorder/audio/device/capturebackend.h"

// Capture from an ALSA PCM device.
class AlsaCaptureBackend final : public CaptureBackend
{
public:
    AlsaCaptureBackend();
    ~AlsaCaptureBackend() override;
    AlsaCaptureBackend(const AlsaCaptureBackend&) = delete;
    AlsaCaptureBackend& operator=(const AlsaCaptureBackend&) = delete;

    int open(const QString& deviceName, const WaveFormatRecord& format, qsizetype bufferBytes,
             int bufferCount) override;
    int start() override;
    qint64 read(char* data, qint64 maxBytes, int timeoutMs) override;
    // A device of a sound server's plugin (an ioplug PCM) is opened a second time, briefly:
    // that fails once its source has gone. Any other device reports its loss to the reads.
    int checkPresent() override;
    int stop() override;
    void close() override;
    void wakeUp() override;

private:
    // After an overrun the device is prepared again but stopped: capture goes on, the bytes
    // that did not fit are lost.
    int restartAfter(int code);

    AlsaPcm m_pcm;
    QString m_deviceName;
    WaveFormatRecord m_format;
    // An eventfd that wakeUp signals and read waits on besides the device; it lives as long
    // as the backend, so that a wake-up never meets a closed descriptor.
    int m_wakeFd = -1;
};
