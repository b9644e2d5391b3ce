#pragma once

#include "recorder/audio/device/alsadevicelist.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class QThread;

// Follows the devices that can capture while a window shows them: the list is made again every
// interval on a worker thread (opening each device takes a moment, which the interface thread
// must not wait for), one listing at a time, and devicesChanged tells when it differs from the
// last one. A device plugged in or removed (a sound server's source loaded or unloaded) shows
// within an interval and the listing it takes.
class CaptureDeviceWatch : public QObject
{
    Q_OBJECT

public:
    using Lister = std::function<QList<CaptureDevice>()>;
    static constexpr int kIntervalMs = 2000;

    // `lister` makes the list (capturingDevices unless a test gives its own).
    explicit CaptureDeviceWatch(Lister lister = capturingDevices, QObject* parent = nullptr);
    // Waits for a listing under way.
    ~CaptureDeviceWatch() override;

    // A listing at once, then one every `intervalMs`.
    void start(int intervalMs = kIntervalMs);
    // No further listing; one under way still reports.
    void stop();
    bool isRunning() const { return m_timer.isActive(); }

    // The last list made; empty before the first.
    const QList<CaptureDevice>& devices() const { return m_devices; }
    // Whether a list has been made since start.
    bool hasListed() const { return m_listed; }

Q_SIGNALS:
    // The list differs from the one before (the first list always counts).
    void devicesChanged();

private:
    void listNow();
    void listingDone();

    Lister m_lister;
    QTimer m_timer;
    QThread* m_thread = nullptr;
    std::shared_ptr<QList<CaptureDevice>> m_result;
    QList<CaptureDevice> m_devices;
    bool m_listed = false;
};
