#include "recorder/dialogs/devicelevelmeter.h"

#include "recorder/audio/device/alsadevicelist.h"
#include "recorder/audio/device/waveaudioin.h"

DeviceLevelMeter::DeviceLevelMeter(LineOnDevice lineOnDevice, DeviceList devices, QObject* parent)
    : QObject(parent), m_lineOnDevice(std::move(lineOnDevice)),
      m_devices(devices ? std::move(devices) : DeviceList(captureDeviceNames))
{}

DeviceLevelMeter::~DeviceLevelMeter()
{
    closeCapture();
}

bool DeviceLevelMeter::capturing() const
{
    return m_capture && m_capture->Active();
}

void DeviceLevelMeter::watch(const QString& deviceName)
{
    const int line = deviceName.isEmpty() || !m_lineOnDevice ? 0 : m_lineOnDevice(deviceName);
    if (deviceName == m_device && line == m_sourceLine &&
        (line > 0 || capturing() || deviceName.isEmpty()))
        return;
    closeCapture();
    m_device = deviceName;
    m_sourceLine = line;
    showLevel(0);
    if (!deviceName.isEmpty() && line == 0) {
        const int id = int(m_devices().indexOf(deviceName));
        if (id >= 0) {
            m_capture = std::make_unique<TWaveAudioIn>();
            m_capture->SetPCMFormat(TPCMFormat::Mono8Bit8000Hz);
            m_capture->SetBufferLength(kBufferMs);
            m_capture->SetDeviceID(id);
            m_capture->OnLevel = [this](TWaveAudioIO&, int level) {
                showLevel(level);
            };
            // A device that fails or goes away shows no level; the next watch tries again.
            m_capture->OnDeactivate = [this](TWaveAudioIO&) {
                showLevel(0);
                Q_EMIT sourceChanged();
            };
            m_capture->SetActive(true);
        }
    }
    Q_EMIT sourceChanged();
}

void DeviceLevelMeter::stop()
{
    watch(QString());
}

void DeviceLevelMeter::lineLevel(int line, int level)
{
    if (line > 0 && line == m_sourceLine)
        showLevel(level);
}

void DeviceLevelMeter::closeCapture()
{
    if (!m_capture)
        return;
    m_capture->OnLevel = nullptr;
    m_capture->OnDeactivate = nullptr;
    m_capture->SetActive(false);
    m_capture->WaitForStop();
    m_capture.reset();
}

void DeviceLevelMeter::showLevel(int level)
{
    const int shown = std::clamp(level, 0, 100);
    if (shown == m_level)
        return;
    m_level = shown;
    Q_EMIT levelChanged(shown);
}
