#pragma once

#include "recorder/audio/device/devicenotificationqueue.h"
#include "recorder/audio/device/playbackbackend.h"
#include "shared/waveformatrecord.h"

#include <QByteArray>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

// The playback thread of one open output device: it writes the buffers the component queues,
// in order, with the current software volume, and posts Played for each buffer it is done with.
// After finish() it plays out what is queued and closes the device; after requestClose() it
// drops what is not played yet and closes. A device that fails is reported once and then
// closed by the thread itself.
//
// The component keeps a shared pointer and only calls the command methods; run() is the
// thread's body and the only user of the backend.
class PlaybackThread
{
public:
    static constexpr int kWriteWaitMs = 50;
    // Playing out ends when the device has played nothing for this long.
    static constexpr int kPlayOutStallMs = 2000;

    PlaybackThread(std::unique_ptr<PlaybackBackend> backend,
                   std::shared_ptr<DeviceNotificationQueue> queue, WaveFormatRecord format);

    // --- Commands, from the component's thread.
    void queueBuffer(QByteArray samples);
    // A seek: the queued buffers are taken back (their count is returned; no Played follows
    // for them), the device drops what it has not played, the buffer being written comes back
    // with Played, and the played bytes count from 0 again.
    int discardQueued();
    void setPaused(bool paused);
    void setVolumeWord(quint32 word) { m_volumeWord = word; }
    void finish();
    void requestClose();
    // Bytes played since the open or the last discardQueued().
    qint64 playedBytes() const;

    void run();

private:
    struct Commands
    {
        bool close = false;
        bool finish = false;
        bool paused = false;
        bool reset = false;
    };
    Commands waitForCommands(bool idle, bool devicePaused);
    bool takeBuffer();
    // Writes some of the current buffer; false when the device failed.
    bool writeSome();
    void updatePlayed();
    void fail(int code);

    std::unique_ptr<PlaybackBackend> m_backend;
    std::shared_ptr<DeviceNotificationQueue> m_queue;
    const WaveFormatRecord m_format;
    std::atomic<quint32> m_volumeWord{0xFFFFFFFF};

    // The buffer being written, unscaled, and how much of it the device has.
    QByteArray m_current;
    qsizetype m_currentOffset = 0;
    bool m_hasCurrent = false;
    qint64 m_writtenBytes = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_commanded;
    std::deque<QByteArray> m_buffers;
    bool m_close = false;
    bool m_finish = false;
    bool m_paused = false;
    bool m_reset = false;
    qint64 m_playedBytes = 0;
};
