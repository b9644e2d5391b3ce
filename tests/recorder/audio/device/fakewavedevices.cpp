#include "tests/recorder/audio/device/fakewavedevices.h"

#include <algorithm>
#include <chrono>
#include <thread>

void FakeCaptureDevice::feed(const QByteArray& bytes)
{
    std::lock_guard lock(mutex);
    pending += bytes;
    changed.notify_all();
}

void FakeCaptureDevice::failWith(int code)
{
    std::lock_guard lock(mutex);
    failCode = code;
    changed.notify_all();
}

void FakeCaptureDevice::blockClose()
{
    std::lock_guard lock(mutex);
    closeBlocks = true;
}

void FakeCaptureDevice::releaseClose()
{
    std::lock_guard lock(mutex);
    closeBlocks = false;
    changed.notify_all();
}

bool FakeCaptureDevice::drained()
{
    std::lock_guard lock(mutex);
    return pending.isEmpty();
}

namespace {

class FakeCaptureBackend final : public CaptureBackend
{
public:
    explicit FakeCaptureBackend(std::shared_ptr<FakeCaptureDevice> device)
        : m_device(std::move(device))
    {}

    int open(const QString&, const WaveFormatRecord&, qsizetype, int) override
    {
        std::lock_guard lock(m_device->mutex);
        ++m_device->opens;
        return m_device->openResult;
    }
    int start() override
    {
        std::lock_guard lock(m_device->mutex);
        ++m_device->starts;
        return m_device->startResult;
    }
    qint64 read(char* data, qint64 maxBytes, int timeoutMs) override
    {
        std::unique_lock lock(m_device->mutex);
        m_device->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
            return !m_device->pending.isEmpty() || m_device->failCode != 0 ||
                   m_device->wakeUpPending;
        });
        m_device->wakeUpPending = false;
        if (m_device->failCode != 0)
            return m_device->failCode;
        const qint64 count = std::min<qint64>(maxBytes, m_device->pending.size());
        std::copy_n(m_device->pending.constData(), count, data);
        m_device->pending.remove(0, count);
        return count;
    }
    int checkPresent() override { return m_device->presentResult.load(); }
    int stop() override
    {
        std::lock_guard lock(m_device->mutex);
        ++m_device->stops;
        return 0;
    }
    void close() override
    {
        if (const int delay = m_device->closeDelayMs.load(); delay > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        std::unique_lock lock(m_device->mutex);
        m_device->changed.wait(lock, [&] { return !m_device->closeBlocks; });
        ++m_device->closes;
    }
    void wakeUp() override
    {
        std::lock_guard lock(m_device->mutex);
        m_device->wakeUpPending = true;
        m_device->changed.notify_all();
    }

private:
    std::shared_ptr<FakeCaptureDevice> m_device;
};

class FakePlaybackBackend final : public PlaybackBackend
{
public:
    explicit FakePlaybackBackend(std::shared_ptr<FakePlaybackDevice> device)
        : m_device(std::move(device))
    {}

    int open(const QString&, const WaveFormatRecord&, qsizetype, int) override
    {
        std::lock_guard lock(m_device->mutex);
        ++m_device->opens;
        return 0;
    }
    qint64 write(const char* data, qint64 count, int) override
    {
        std::lock_guard lock(m_device->mutex);
        if (!m_device->playsAtOnce) {
            const qint64 unplayed = m_device->written.size() - m_device->played;
            count = std::min(count, m_device->capacity - unplayed);
        }
        m_device->written.append(data, count);
        if (m_device->playsAtOnce)
            m_device->played = m_device->written.size();
        return count;
    }
    qint64 pendingBytes() override
    {
        std::lock_guard lock(m_device->mutex);
        return m_device->written.size() - m_device->played;
    }
    int pause(bool paused) override
    {
        std::lock_guard lock(m_device->mutex);
        m_device->paused = paused;
        return 0;
    }
    int drop() override
    {
        std::lock_guard lock(m_device->mutex);
        ++m_device->drops;
        m_device->played = m_device->written.size();
        m_device->writtenAtDrop = m_device->written.size();
        return 0;
    }
    void close() override {}

private:
    std::shared_ptr<FakePlaybackDevice> m_device;
};

} // namespace

std::function<std::unique_ptr<CaptureBackend>()>
fakeCaptureFactory(std::shared_ptr<FakeCaptureDevice> device)
{
    return [device] {
        return std::make_unique<FakeCaptureBackend>(device);
    };
}

void FakePlaybackDevice::play(qint64 bytes)
{
    std::lock_guard lock(mutex);
    played = std::min<qint64>(played + bytes, written.size());
}

QByteArray FakePlaybackDevice::writtenSince(qsizetype offset)
{
    std::lock_guard lock(mutex);
    return written.mid(offset);
}

qsizetype FakePlaybackDevice::writtenSize()
{
    std::lock_guard lock(mutex);
    return written.size();
}

std::function<std::unique_ptr<PlaybackBackend>()>
fakePlaybackFactory(std::shared_ptr<FakePlaybackDevice> device)
{
    return [device] {
        return std::make_unique<FakePlaybackBackend>(device);
    };
}
