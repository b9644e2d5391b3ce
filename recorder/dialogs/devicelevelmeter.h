#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class TWaveAudioIn;

// The live level of the capture device chosen in the options, so that the technician sees the
// line before confirming. A device that a line captures from now is never opened a second
// time: the meter shows that line's level, as its level step reports it. Any other device is
// opened by the meter itself, in the line format with short buffers; its device thread
// captures (off the interface thread) and only the levels reach the main thread. Nothing it
// captures is kept.
class DeviceLevelMeter : public QObject
{
    Q_OBJECT

public:
    // The line (1 ... 8) whose recorder captures from the device of this name now; 0 when none.
    using LineOnDevice = std::function<int(const QString& deviceName)>;
    // The names a device id points into (captureDeviceNames unless a test gives its own).
    using DeviceList = std::function<QStringList()>;
    static constexpr int kBufferMs = 100;

    explicit DeviceLevelMeter(LineOnDevice lineOnDevice, DeviceList devices = {},
                              QObject* parent = nullptr);
    ~DeviceLevelMeter() override;

    // Shows the level of `deviceName` from now on (empty: none); the same name again changes
    // nothing.
    void watch(const QString& deviceName);
    // Shows nothing any more; its own capture closes.
    void stop();

    // A line's level step: shown while that line is the source.
    void lineLevel(int line, int level);

    const QString& device() const { return m_device; }
    // The line whose level is shown, 0 when the meter captures itself (or shows nothing).
    int sourceLine() const { return m_sourceLine; }
    // Whether the meter has its own capture open.
    bool capturing() const;
    // The last level, 0 ... 100.
    int level() const { return m_level; }

Q_SIGNALS:
    void levelChanged(int level);
    // The device, the source line or the own capture changed.
    void sourceChanged();

private:
    void closeCapture();
    void showLevel(int level);

    LineOnDevice m_lineOnDevice;
    DeviceList m_devices;
    std::unique_ptr<TWaveAudioIn> m_capture;
    QString m_device;
    int m_sourceLine = 0;
    int m_level = 0;
};
