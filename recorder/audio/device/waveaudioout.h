#pragma once

#include "recorder/audio/device/playbackbackend.h"
#include "recorder/audio/device/waveaudioio.h"
#include "recorder/audio/device/waveoutoptions.h"
#include "recorder/audio/pcmformat.h"

#include <functional>
#include <memory>
#include <optional>

class PlaybackThread;

// A wave output device: plays what a source (the player's wave) gives, in buffers of
// BufferLength milliseconds, at most BufferCount of them queued at the device. OnLevel fires
// when a buffer is queued, with the level of its bytes, so ahead of what is heard. When the
// source has nothing more the device plays out and closes by itself.
//
// The volume is the device's own, applied by this layer to the samples (ALSA devices may have
// no mixer), so every device supports volume in stereo; pitch and playback rate are not
// supported and their values are only kept.
class TWaveAudioOut : public TWaveAudioIO
{
    Q_OBJECT

public:
    using BackendFactory = std::function<std::unique_ptr<PlaybackBackend>()>;
    static constexpr quint16 kDefaultVolume = 75;

    explicit TWaveAudioOut(QObject* parent = nullptr);
    ~TWaveAudioOut() override;

    QStringList DeviceNames() const override;
    // The start position + what the device has played since the open or the last seek.
    qint64 Position() const override;

    TWaveOutOptions Options() const { return m_options; }
    void SetOptions(TWaveOutOptions options) { m_options = options; }
    TWaveOutDeviceSupports DeviceSupports() const;

    // Percentages 0 ... 100. Writing applies at once with woSetVolume on an open device;
    // reading an open device reads its volume back.
    quint16 VolumeLeft() const;
    void SetVolumeLeft(quint16 percent);
    quint16 VolumeRight() const;
    void SetVolumeRight(quint16 percent);
    // (left + right) div 2; writing sets both.
    quint16 Volume() const;
    void SetVolume(quint16 percent);

    double Pitch() const { return m_pitch; }
    void SetPitch(double factor) { m_pitch = factor; }
    double PlaybackRate() const { return m_playbackRate; }
    void SetPlaybackRate(double factor) { m_playbackRate = factor; }

    bool Query(const WaveFormatRecord& format);
    bool QueryPCM(TPCMFormat format);

    // The playback backend for the next opens; ALSA unless a test gives its own.
    void SetBackendFactory(BackendFactory factory);

protected:
    // --- The source of the samples.
    // Playing starts: the format to play, or nullopt when there is nothing playable.
    virtual std::optional<WaveFormatRecord> playbackStarting() = 0;
    // Up to `maxBytes` further samples; 0 at the end.
    virtual qint64 readPlaybackData(char* data, qint64 maxBytes) = 0;

    qint64 startPositionMs() const { return m_startPositionMs; }
    void setStartPositionMs(qint64 ms) { m_startPositionMs = ms; }
    // A seek: the device drops what it has not played, and the buffers are filled again from
    // the source's (new) read position. Nothing happens unless the device is open and playing
    // on.
    void refillFromSource();

    void deviceClosed() override;

private:
    int openDevice() override;
    void requestDeviceClose() override;
    void applyPause(bool paused) override;
    void beforeActivate() override;
    void handleNotification(const DeviceNotification& notification) override;
    void fillBuffer();
    void applyStoredVolume();
    void readVolumeFromDevice() const;
    bool deviceHasVolume() const;

    TWaveOutOptions m_options;
    mutable quint16 m_volumeLeft = kDefaultVolume;
    mutable quint16 m_volumeRight = kDefaultVolume;
    // The device's volume word (left in the low 16 bits); it lasts from open to open, as a
    // device's mixer setting would.
    quint32 m_deviceVolumeWord = 0xFFFFFFFF;
    double m_pitch = 1.0;
    double m_playbackRate = 1.0;
    qint64 m_startPositionMs = 0;
    int m_buffersAtDevice = 0;
    qsizetype m_bufferBytes = 0;
    BackendFactory m_backendFactory;
    std::shared_ptr<PlaybackThread> m_playbackThread;
};
