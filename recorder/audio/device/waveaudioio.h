#pragma once

#include "recorder/audio/device/devicenotification.h"
#include "shared/waveformatrecord.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

class DeviceNotificationQueue;

// Device state common to wave input and wave output: the device selection, the buffers, the
// open/close state machine and the events.
//
// Threads stay inside this layer. An open device has a thread of its own that talks to the
// audio system; it posts what happens (opened, buffer done, failed, closed) to a queue of this
// component, and every event - OnActivate, OnLevel, OnPause, OnResume, OnError, OnDeactivate -
// runs on the thread that owns the component (the main thread), in the order the device
// reported. A posted event wakes the component for normal delivery; WaitForStart and
// WaitForStop take the same queue directly, so that they dispatch this component's
// notifications and nothing else of the event loop.
//
// An exception thrown by an event handler (or by the error path without OnError) during
// delivery is caught and logged; the component stays usable.
class TWaveAudioIO : public QObject
{
    Q_OBJECT

public:
    using Event = std::function<void(TWaveAudioIO&)>;
    using LevelEvent = std::function<void(TWaveAudioIO&, int level)>;

    static constexpr quint16 kDefaultBufferLengthMs = 1000;
    static constexpr quint16 kMinBufferLengthMs = 10;
    static constexpr quint16 kDefaultBufferCount = 2;
    // A device thread that has not reported its close this long after the close was asked
    // for is let go: WaitForStop reports -ETIMEDOUT through the error path and completes the
    // close itself.
    static constexpr int kCloseTimeoutMs = 3000;

    ~TWaveAudioIO() override;

    // True from the start of an open until its close has been handled. Writing true opens the
    // device, false closes it; writing the current value does nothing (so a close in progress
    // is not undone by writing true).
    bool Active() const { return m_queue != nullptr; }
    void SetActive(bool active);

    // May be set while closed, and then takes effect at the next open.
    bool Paused() const { return m_paused; }
    void SetPaused(bool paused);

    // -1 selects ALSA's "default" device; 0 ... NumDevs() - 1 a device of DeviceNames().
    // Refused while open; an id that names no device runs the error path (-ENODEV) and the
    // value stays.
    int DeviceID() const { return m_deviceId; }
    void SetDeviceID(int deviceId);
    int NumDevs() const;
    // The device's name in the device list, "default" for -1; empty if there is no such
    // device.
    QString DeviceName() const;
    // The devices of this direction, in the order of their ids.
    virtual QStringList DeviceNames() const = 0;

    // Milliseconds of audio per buffer; a value below 10 is stored as 10.
    quint16 BufferLength() const { return m_bufferLengthMs; }
    void SetBufferLength(quint16 bufferLengthMs);
    quint16 BufferCount() const { return m_bufferCount; }
    void SetBufferCount(quint16 bufferCount);

    // Milliseconds, see the directions.
    virtual qint64 Position() const = 0;

    // The last result code of the audio system (negative errno values, as ALSA returns them;
    // 0 = success), and ALSA's text for it.
    int LastError() const { return m_lastError; }
    QString LastErrorText() const;

    // Returns when a pending open has been reported, dispatching this component's
    // notifications meanwhile.
    void WaitForStart();
    // Returns at once if not Active; otherwise dispatches this component's notifications until
    // the close has been handled.
    void WaitForStop();

    // The format in use while open.
    const std::optional<WaveFormatRecord>& DeviceFormat() const { return m_format; }

    Event OnActivate;
    Event OnDeactivate;
    Event OnPause;
    Event OnResume;
    Event OnError;
    LevelEvent OnLevel;

protected:
    explicit TWaveAudioIO(QObject* parent);

    // --- What a direction adds.
    // Open steps: obtain the format, open the device and start its thread through
    // startDevice(). 0, or the code for the error path.
    virtual int openDevice() = 0;
    // Asks the device thread to close the device.
    virtual void requestDeviceClose() = 0;
    // Pauses or continues the open device.
    virtual void applyPause(bool paused) = 0;
    // The open has been reported: before OnActivate, and after it.
    virtual void beforeActivate() {}
    virtual void afterActivate() {}
    // A notification that only the direction knows.
    virtual void handleNotification(const DeviceNotification& notification) = 0;
    // The close has been reported, before the last level event.
    virtual void deviceClosed() {}
    // The error path runs while not Active (an open that failed before the device existed).
    virtual void errorWhileInactive() {}

    // --- For the directions.
    // The queue of a device about to be opened; startDevice() makes it the component's.
    std::shared_ptr<DeviceNotificationQueue> newNotificationQueue();
    void startDevice(std::shared_ptr<DeviceNotificationQueue> queue, WaveFormatRecord format,
                     std::function<void()> threadBody);
    bool Opening() const { return m_opening; }
    bool Closing() const { return m_closing; }
    // Sets Closing for a device that closes by itself (end of the wave).
    void setClosing();
    // Sets Paused without pausing anything (capturing could not start).
    void setPausedFlag(bool paused);
    // The error path: LastError := code; OnError if assigned, otherwise EWaveAudioSysError.
    void errorPath(int code);
    void fireLevel(QByteArrayView samples);
    void fire(const Event& event);
    // Adds a notification of the component to its own queue (output asks itself for buffers
    // this way, so that other notifications are handled in between).
    void postToSelf(DeviceNotification notification);
    // The device name that DeviceID opens, or empty if the list has no such device.
    QString deviceNameToOpen() const;
    qsizetype bufferBytes(const WaveFormatRecord& format) const;
    // For the destructors of the classes that own what the close needs (the recorder's and
    // the player's wave): closes the device and waits for the close, without any event (the
    // owner may be half destroyed).
    void shutdown();

    bool event(QEvent* event) override;

private:
    void open();
    void close();
    void dispatchPending();
    void dispatch(const DeviceNotification& notification);
    void handleOpened();
    void handleFailed(int code);
    void handleClosed();
    // The device thread did not close in time: let it go and close here.
    void abandonDevice();
    void finishClose();

    int m_deviceId = -1;
    quint16 m_bufferLengthMs = kDefaultBufferLengthMs;
    quint16 m_bufferCount = kDefaultBufferCount;
    bool m_paused = false;
    bool m_opening = false;
    bool m_closing = false;
    bool m_openReported = false;
    bool m_destroying = false;
    int m_lastError = 0;
    std::optional<WaveFormatRecord> m_format;
    std::shared_ptr<DeviceNotificationQueue> m_queue;
    std::thread m_thread;
    QDeadlineTimer m_closeDeadline;
};
