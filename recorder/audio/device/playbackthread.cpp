#include "recorder/audio/device/playbackthread.h"

#include "recorder/audio/device/softwarevolume.h"

#include <QElapsedTimer>
#include <chrono>

namespace {
// A thread with nothing to write looks at its commands, and at what the device has played,
// this often.
constexpr int kIdleWaitMs = 20;
} // namespace

PlaybackThread::PlaybackThread(std::unique_ptr<PlaybackBackend> backend,
                               std::shared_ptr<DeviceNotificationQueue> queue,
                               WaveFormatRecord format)
    : m_backend(std::move(backend)), m_queue(std::move(queue)), m_format(std::move(format))
{}

void PlaybackThread::queueBuffer(QByteArray samples)
{
    std::lock_guard lock(m_mutex);
    m_buffers.push_back(std::move(samples));
    m_commanded.notify_all();
}

int PlaybackThread::discardQueued()
{
    std::lock_guard lock(m_mutex);
    const int taken = int(m_buffers.size());
    m_buffers.clear();
    m_reset = true;
    m_playedBytes = 0;
    m_commanded.notify_all();
    return taken;
}

void PlaybackThread::setPaused(bool paused)
{
    std::lock_guard lock(m_mutex);
    m_paused = paused;
    m_commanded.notify_all();
}

void PlaybackThread::finish()
{
    std::lock_guard lock(m_mutex);
    m_finish = true;
    m_commanded.notify_all();
}

void PlaybackThread::requestClose()
{
    std::lock_guard lock(m_mutex);
    m_close = true;
    m_commanded.notify_all();
}

qint64 PlaybackThread::playedBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_playedBytes;
}

PlaybackThread::Commands PlaybackThread::waitForCommands(bool idle, bool devicePaused)
{
    std::unique_lock lock(m_mutex);
    if (idle)
        m_commanded.wait_for(lock, std::chrono::milliseconds(kIdleWaitMs), [&] {
            return m_close || m_reset || m_paused != devicePaused ||
                   (!m_paused && !m_buffers.empty());
        });
    Commands commands{m_close, m_finish, m_paused, m_reset};
    m_reset = false;
    return commands;
}

bool PlaybackThread::takeBuffer()
{
    std::lock_guard lock(m_mutex);
    if (m_buffers.empty())
        return false;
    m_current = std::move(m_buffers.front());
    m_buffers.pop_front();
    m_currentOffset = 0;
    m_hasCurrent = true;
    return true;
}

void PlaybackThread::fail(int code)
{
    m_queue->post({DeviceNotification::Kind::Failed, {}, code});
}

bool PlaybackThread::writeSome()
{
    // The volume is applied to what is written now, so that a change is heard within the
    // device's own buffer rather than a whole buffer of the layer later.
    QByteArray chunk = m_current.mid(m_currentOffset);
    applySoftwareVolume(chunk, m_format, m_volumeWord);
    const qint64 put = m_backend->write(chunk.constData(), chunk.size(), kWriteWaitMs);
    if (put < 0) {
        fail(int(put));
        return false;
    }
    m_currentOffset += put;
    m_writtenBytes += put;
    if (m_currentOffset >= m_current.size()) {
        m_hasCurrent = false;
        m_current.clear();
        m_queue->post({DeviceNotification::Kind::Played});
    }
    return true;
}

void PlaybackThread::updatePlayed()
{
    const qint64 pending = m_backend->pendingBytes();
    if (pending < 0)
        return;
    std::lock_guard lock(m_mutex);
    // A seek that has not been taken up yet has set the count to 0 already.
    if (!m_reset)
        m_playedBytes = std::max<qint64>(0, m_writtenBytes - pending);
}

void PlaybackThread::run()
{
    m_queue->post({DeviceNotification::Kind::Opened});
    bool devicePaused = false;
    qint64 lastPending = -1;
    QElapsedTimer sincePlayed;
    for (;;) {
        const Commands commands = waitForCommands(devicePaused || !m_hasCurrent, devicePaused);
        if (commands.close)
            break;
        if (commands.reset) {
            const int rc = m_backend->drop();
            m_writtenBytes = 0;
            devicePaused = false;
            if (m_hasCurrent) {
                m_hasCurrent = false;
                m_queue->post({DeviceNotification::Kind::Played});
            }
            if (rc < 0) {
                fail(rc);
                break;
            }
        }
        if (commands.paused != devicePaused) {
            const int rc = m_backend->pause(commands.paused);
            if (rc < 0) {
                fail(rc);
                break;
            }
            devicePaused = commands.paused;
        }
        if (commands.paused)
            continue;
        if (m_hasCurrent || takeBuffer()) {
            if (!writeSome())
                break;
            lastPending = -1;
        } else if (commands.finish) {
            // Play out: done when the device has played everything, or has played nothing
            // for a while (a device that stopped would otherwise keep the thread forever).
            const qint64 pending = m_backend->pendingBytes();
            if (pending <= 0)
                break;
            if (pending != lastPending) {
                lastPending = pending;
                sincePlayed.start();
            } else if (sincePlayed.hasExpired(kPlayOutStallMs)) {
                break;
            }
        }
        updatePlayed();
    }
    m_backend->drop();
    m_backend->close();
    m_queue->post({DeviceNotification::Kind::Closed});
}
