#pragma once

#include "recorder/audio/device/capturebackend.h"
#include "recorder/audio/device/waveaudioio.h"
#include "recorder/audio/pcmformat.h"

#include <functional>
#include <memory>
#include <optional>

class CaptureThread;

// A wave input device: captures in a fixed format, in buffers of BufferLength milliseconds,
// and reports each buffer with OnLevel (once per buffer, in order; a partly filled buffer at a
// pause or close comes with the bytes it holds, and the close adds one more OnLevel with 0).
// Capturing starts when the open is reported, unless Paused.
class TWaveAudioIn : public TWaveAudioIO
{
    Q_OBJECT

public:
    using BackendFactory = std::function<std::unique_ptr<CaptureBackend>()>;
    using FormatEvent = std::function<std::optional<WaveFormatRecord>(TWaveAudioIO&)>;

    explicit TWaveAudioIn(QObject* parent = nullptr);
    ~TWaveAudioIn() override;

    // The capture format; refused while open. Default Mono16bit8000Hz.
    TPCMFormat PCMFormat() const { return m_pcmFormat; }
    void SetPCMFormat(TPCMFormat format);
    // Asked for the format record when PCMFormat is nonePCM.
    FormatEvent OnFormat;

    QStringList DeviceNames() const override;
    // Milliseconds captured since the open; 0 while closed.
    qint64 Position() const override;

    // Whether the device would capture in `format` (it is opened and closed again).
    bool Query(const WaveFormatRecord& format);
    bool QueryPCM(TPCMFormat format);

    // The capture backend for the next opens; ALSA unless a test gives its own.
    void SetBackendFactory(BackendFactory factory);
    // A device that delivers no bytes for this long while capturing has failed: the error
    // path runs (LastError CaptureThread::kStallCode) and the device closes. Taken at the
    // next open.
    int StallTimeoutMs() const { return m_stallTimeoutMs; }
    void SetStallTimeoutMs(int timeoutMs) { m_stallTimeoutMs = timeoutMs; }

protected:
    // The format of a new run is known, before the device opens.
    virtual void captureStarting(const WaveFormatRecord& /*format*/) {}
    // Captured bytes, after their OnLevel; returns how many were taken (fewer runs the error
    // path with -EFBIG).
    virtual qint64 captureData(QByteArrayView samples) { return samples.size(); }
    // A captured buffer has been handled: its OnLevel has run and its bytes were taken.
    virtual void bufferDelivered() {}
    // A captured buffer is being handled (its OnLevel, then captureData).
    bool deliveringBuffer() const { return m_deliveringBuffer; }

private:
    int openDevice() override;
    void requestDeviceClose() override;
    void applyPause(bool paused) override;
    void afterActivate() override;
    void handleNotification(const DeviceNotification& notification) override;
    std::optional<WaveFormatRecord> captureFormat();

    TPCMFormat m_pcmFormat = TPCMFormat::Mono16bit8000Hz;
    BackendFactory m_backendFactory;
    int m_stallTimeoutMs;
    std::shared_ptr<CaptureThread> m_captureThread;
    bool m_deliveringBuffer = false;
};
