#pragma once

#include "recorder/audio/device/capturebackend.h"
#include "recorder/audio/device/devicenotificationqueue.h"

#include <QElapsedTimer>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>

// The capture thread of one open input device: it reads the device into buffers of a fixed
// size and posts each full buffer, in order, to the component's queue. A stop of capturing
// (pause or close) posts the partly filled buffer with the bytes it holds. A device that fails
// - an error from the audio system, or no bytes at all for the stall timeout while capturing,
// which is how a sound server that is gone or hung shows - is reported once (a stall with
// kStallCode) and then closed by the thread itself, so that a caller waiting for the close is
// never left hanging.
//
// The component keeps a shared pointer and only calls the command methods; run() is the
// thread's body and the only user of the backend.
class CaptureThread
{
public:
    // A read waits this long at most; commands end the wait at once (CaptureBackend::wakeUp),
    // so the bound only matters for the stall check and for backends without a wake-up.
    static constexpr int kReadWaitMs = 1000;
    static constexpr int kDefaultStallTimeoutMs = 3000;
    // The code a stalled device is reported with.
    static constexpr int kStallCode = -ETIME;
    // How often a capturing device is asked whether it is still there
    // (CaptureBackend::checkPresent).
    static constexpr int kPresenceCheckMs = 5000;

    // A capture start may wait twice `stallTimeoutMs` for its first bytes: a stream that a
    // sound server has just set up delivers its first audio after one to three seconds.
    CaptureThread(std::unique_ptr<CaptureBackend> backend,
                  std::shared_ptr<DeviceNotificationQueue> queue, qsizetype bufferBytes,
                  int stallTimeoutMs = kDefaultStallTimeoutMs);

    // --- Commands, from the component's thread.
    void setCapturing(bool capturing);
    void requestClose();
    // Bytes captured since the device was opened.
    qint64 capturedBytes() const { return m_capturedBytes.load(); }

    void run();

private:
    struct Commands
    {
        bool capturing = false;
        bool close = false;
    };
    Commands waitForCommands(bool idle);
    // Reads into the current buffer, posting it when full; false when the device failed.
    bool readOnce(int timeoutMs);
    // Reads what the device already holds, without waiting.
    bool readAvailable();
    void postPartialBuffer();
    // The device is gone (checked every kPresenceCheckMs): reported as a failure.
    bool presenceLost();
    void fail(int code);

    std::unique_ptr<CaptureBackend> m_backend;
    std::shared_ptr<DeviceNotificationQueue> m_queue;
    const qsizetype m_bufferBytes;
    const int m_stallTimeoutMs;
    QByteArray m_buffer;
    qsizetype m_filled = 0;
    std::atomic<qint64> m_capturedBytes{0};
    QElapsedTimer m_sincePresenceCheck;

    std::mutex m_mutex;
    std::condition_variable m_commanded;
    Commands m_commands;
};
