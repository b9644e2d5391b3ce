#include "recorder/audio/device/waveaudioin.h"

#include "recorder/audio/device/alsacapturebackend.h"
#include "recorder/audio/device/alsadevicelist.h"
#include "recorder/audio/device/capturethread.h"
#include "recorder/audio/device/devicenotificationqueue.h"
#include "recorder/audio/device/waveaudioerror.h"

#include <cerrno>

TWaveAudioIn::TWaveAudioIn(QObject* parent)
    : TWaveAudioIO(parent), m_backendFactory([] { return std::make_unique<AlsaCaptureBackend>(); }),
      m_stallTimeoutMs(CaptureThread::kDefaultStallTimeoutMs)
{}

TWaveAudioIn::~TWaveAudioIn()
{
    shutdown();
}

void TWaveAudioIn::SetPCMFormat(TPCMFormat format)
{
    if (Active())
        throw EWaveAudioInvalidOperation(WaveAudioText::FormatWhileOpen);
    m_pcmFormat = format;
}

QStringList TWaveAudioIn::DeviceNames() const
{
    return captureDeviceNames();
}

qint64 TWaveAudioIn::Position() const
{
    if (!Active() || !DeviceFormat() || !m_captureThread)
        return 0;
    return DeviceFormat()->msForBytes(m_captureThread->capturedBytes());
}

void TWaveAudioIn::SetBackendFactory(BackendFactory factory)
{
    m_backendFactory = std::move(factory);
}

std::optional<WaveFormatRecord> TWaveAudioIn::captureFormat()
{
    if (m_pcmFormat != TPCMFormat::nonePCM)
        return PCMWaveFormat(m_pcmFormat);
    return OnFormat ? OnFormat(*this) : std::nullopt;
}

bool TWaveAudioIn::Query(const WaveFormatRecord& format)
{
    const QString name = deviceNameToOpen();
    if (name.isEmpty())
        return false;
    const std::unique_ptr<CaptureBackend> backend = m_backendFactory();
    if (backend->open(name, format, bufferBytes(format), BufferCount()) != 0)
        return false;
    backend->close();
    return true;
}

bool TWaveAudioIn::QueryPCM(TPCMFormat format)
{
    const std::optional<WaveFormatRecord> record = PCMWaveFormat(format);
    return record && Query(*record);
}

int TWaveAudioIn::openDevice()
{
    const std::optional<WaveFormatRecord> format = captureFormat();
    if (!format)
        return -EINVAL;
    captureStarting(*format);
    const QString name = deviceNameToOpen();
    if (name.isEmpty())
        return -ENODEV;
    std::unique_ptr<CaptureBackend> backend = m_backendFactory();
    const qsizetype bytes = bufferBytes(*format);
    const int rc = backend->open(name, *format, bytes, BufferCount());
    if (rc != 0)
        return rc;
    std::shared_ptr<DeviceNotificationQueue> queue = newNotificationQueue();
    m_captureThread =
        std::make_shared<CaptureThread>(std::move(backend), queue, bytes, m_stallTimeoutMs);
    startDevice(std::move(queue), *format, [thread = m_captureThread] { thread->run(); });
    return 0;
}

void TWaveAudioIn::requestDeviceClose()
{
    m_captureThread->requestClose();
}

void TWaveAudioIn::applyPause(bool paused)
{
    m_captureThread->setCapturing(!paused);
}

void TWaveAudioIn::afterActivate()
{
    if (!Paused() && !Closing())
        m_captureThread->setCapturing(true);
}

void TWaveAudioIn::handleNotification(const DeviceNotification& notification)
{
    switch (notification.kind) {
    case DeviceNotification::Kind::Captured:
        if (notification.samples.isEmpty())
            break;
        m_deliveringBuffer = true;
        try {
            fireLevel(notification.samples);
            if (captureData(notification.samples) < notification.samples.size()) {
                m_deliveringBuffer = false;
                errorPath(-EFBIG);
            }
        } catch (...) {
            m_deliveringBuffer = false;
            throw;
        }
        m_deliveringBuffer = false;
        bufferDelivered();
        break;
    case DeviceNotification::Kind::StartFailed:
        setPausedFlag(true);
        errorPath(notification.code);
        break;
    default:
        break;
    }
}
