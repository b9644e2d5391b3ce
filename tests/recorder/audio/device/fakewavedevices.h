#pragma once

#include "recorder/audio/device/capturebackend.h"
#include "recorder/audio/device/playbackbackend.h"

#include <QByteArray>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// Test doubles of the audio system behind the wave devices. A test keeps the shared device
// object and drives it (feeds bytes, fails, plays) while the component's device thread calls
// the backend made from it.

struct FakeCaptureDevice
{
    // Test side.
    void feed(const QByteArray& bytes);
    // The next read returns `code`.
    void failWith(int code);
    // close() blocks until releaseClose(), like a sound server that no longer answers.
    void blockClose();
    void releaseClose();
    // All fed bytes have been read.
    bool drained();

    std::mutex mutex;
    std::condition_variable changed;
    QByteArray pending;
    int failCode = 0;
    int openResult = 0;
    // What the backend's presence check answers (the device gone while its stream delivers).
    std::atomic<int> presentResult{0};
    int startResult = 0;
    bool closeBlocks = false;
    // close() takes this long, like a sound server that answers slowly.
    std::atomic<int> closeDelayMs{0};
    // The backend's wakeUp was called and no read has ended its wait for it yet.
    bool wakeUpPending = false;
    std::atomic<int> opens{0};
    std::atomic<int> starts{0};
    std::atomic<int> stops{0};
    std::atomic<int> closes{0};
};

std::function<std::unique_ptr<CaptureBackend>()>
fakeCaptureFactory(std::shared_ptr<FakeCaptureDevice> device);

// A playback device that plays every byte at once, or (without playsAtOnce) holds up to
// `capacity` unplayed bytes and plays when the test says so.
struct FakePlaybackDevice
{
    // Test side: the device plays `bytes` more of what it holds.
    void play(qint64 bytes);
    QByteArray writtenSince(qsizetype offset);
    qsizetype writtenSize();

    std::mutex mutex;
    QByteArray written;
    qint64 played = 0;
    std::atomic<bool> playsAtOnce{true};
    qint64 capacity = 8000;
    std::atomic<bool> paused{false};
    std::atomic<int> opens{0};
    std::atomic<int> drops{0};
    // Size of `written` at the last drop.
    std::atomic<qsizetype> writtenAtDrop{0};
};

std::function<std::unique_ptr<PlaybackBackend>()>
fakePlaybackFactory(std::shared_ptr<FakePlaybackDevice> device);
