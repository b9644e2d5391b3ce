#pragma once

#include "alsapcm.h"
#include "capturebackend.h"

// Capture from an ALSA PCM device.
class AlsaCaptureBackend final : public CaptureBackend
{
public:
    int open(const QString& deviceName, const WaveFormatRecord& format, qsizetype bufferBytes,
             int bufferCount) override;
    int start() override;
    qint64 read(char* data, qint64 maxBytes, int timeoutMs) override;
    int stop() override;
    void close() override;

private:
    // After an overrun the device is prepared again but stopped: capture goes on, the bytes
    // that did not fit are lost.
    int restartAfter(int code);

    AlsaPcm m_pcm;
};
