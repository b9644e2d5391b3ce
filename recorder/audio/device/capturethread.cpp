#include "recorder/audio/device/capturethread.h"

#include <QElapsedTimer>
#include <algorithm>
#include <chrono>

namespace {
// An idle thread looks at its commands this often even without a wake-up.
constexpr auto kIdleWait = std::chrono::milliseconds(200);
} // namespace

CaptureThread::CaptureThread(std::unique_ptr<CaptureBackend> backend,
                             std::shared_ptr<DeviceNotificationQueue> queue, qsizetype bufferBytes,
                             int stallTimeoutMs)
    : m_backend(std::move(backend)), m_queue(std::move(queue)), m_bufferBytes(bufferBytes),
      m_stallTimeoutMs(std::max(stallTimeoutMs, 1)), m_buffer(bufferBytes, Qt::Uninitialized)
{}

void CaptureThread::setCapturing(bool capturing)
{
    {
        std::lock_guard lock(m_mutex);
        m_commands.capturing = capturing;
        m_commanded.notify_all();
    }
    m_backend->wakeUp();
}

void CaptureThread::requestClose()
{
    {
        std::lock_guard lock(m_mutex);
        m_commands.close = true;
        m_commanded.notify_all();
    }
    m_backend->wakeUp();
}

CaptureThread::Commands CaptureThread::waitForCommands(bool idle)
{
    std::unique_lock lock(m_mutex);
    if (idle)
        m_commanded.wait_for(lock, kIdleWait,
                             [this] { return m_commands.close || m_commands.capturing; });
    return m_commands;
}

void CaptureThread::postPartialBuffer()
{
    if (m_filled == 0)
        return;
    m_queue->post({DeviceNotification::Kind::Captured, m_buffer.left(m_filled)});
    m_filled = 0;
}

void CaptureThread::fail(int code)
{
    postPartialBuffer();
    m_queue->post({DeviceNotification::Kind::Failed, {}, code});
}

bool CaptureThread::presenceLost()
{
    if (m_sincePresenceCheck.isValid() && !m_sincePresenceCheck.hasExpired(kPresenceCheckMs))
        return false;
    m_sincePresenceCheck.start();
    const int rc = m_backend->checkPresent();
    if (rc >= 0)
        return false;
    fail(rc);
    return true;
}

bool CaptureThread::readOnce(int timeoutMs)
{
    const qint64 got =
        m_backend->read(m_buffer.data() + m_filled, m_bufferBytes - m_filled, timeoutMs);
    if (got < 0) {
        fail(int(got));
        return false;
    }
    m_filled += got;
    m_capturedBytes += got;
    if (m_filled == m_bufferBytes) {
        m_queue->post({DeviceNotification::Kind::Captured, m_buffer});
        m_filled = 0;
    }
    return true;
}

bool CaptureThread::readAvailable()
{
    for (int reads = 0; reads < 1000; ++reads) {
        const qint64 before = m_capturedBytes;
        if (!readOnce(0))
            return false;
        if (m_capturedBytes == before)
            break;
    }
    return true;
}

void CaptureThread::run()
{
    m_queue->post({DeviceNotification::Kind::Opened});
    bool capturing = false;
    bool failed = false;
    QElapsedTimer sinceBytes;
    // No bytes yet since capturing (re)started: the stream may still be setting up.
    bool awaitingFirstBytes = true;
    while (!failed) {
        const Commands commands = waitForCommands(!capturing);
        if (commands.close)
            break;
        if (commands.capturing != capturing) {
            if (commands.capturing) {
                const int rc = m_backend->start();
                if (rc < 0) {
                    setCapturing(false);
                    m_queue->post({DeviceNotification::Kind::StartFailed, {}, rc});
                    continue;
                }
                sinceBytes.start();
                awaitingFirstBytes = true;
            } else {
                // A pause hands over what has been captured so far.
                failed = !readAvailable();
                postPartialBuffer();
                m_backend->stop();
            }
            capturing = commands.capturing;
            continue;
        }
        if (!capturing)
            continue;
        const qint64 before = m_capturedBytes;
        const qint64 stallMs = awaitingFirstBytes ? 2 * qint64(m_stallTimeoutMs) : m_stallTimeoutMs;
        // The wait ends by the time the device would count as stalled.
        const auto waitMs = std::clamp<qint64>(stallMs - sinceBytes.elapsed(), 1, kReadWaitMs);
        if (!readOnce(int(waitMs)) || presenceLost()) {
            failed = true;
        } else if (m_capturedBytes != before) {
            sinceBytes.restart();
            awaitingFirstBytes = false;
        } else if (sinceBytes.hasExpired(stallMs)) {
            fail(kStallCode);
            failed = true;
        }
    }
    if (capturing && !failed)
        readAvailable();
    postPartialBuffer();
    if (capturing)
        m_backend->stop();
    m_backend->close();
    m_queue->post({DeviceNotification::Kind::Closed});
}
