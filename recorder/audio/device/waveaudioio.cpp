#include "recorder/audio/device/waveaudioio.h"

#include "recorder/audio/device/alsadevicelist.h"
#include "recorder/audio/device/alsaerrortext.h"
#include "recorder/audio/device/devicenotificationqueue.h"
#include "recorder/audio/device/waveaudioerror.h"
#include "recorder/audio/device/wavelevel.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>
#include <cerrno>

namespace {

const QEvent::Type kNotificationEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
// The wait functions look at the close deadline this often.
constexpr int kWaitSliceMs = 50;

void logHandlerFailure(const char* what)
{
    qWarning("Wave device: an event handler failed: %s", what);
}

} // namespace

TWaveAudioIO::TWaveAudioIO(QObject* parent) : QObject(parent) {}

TWaveAudioIO::~TWaveAudioIO()
{
    // The directions close the device in their destructors (shutdown); a thread that is still
    // running here was let go and owns everything it uses.
    if (m_queue)
        m_queue->disconnectOwner();
    if (m_thread.joinable())
        m_thread.detach();
}

void TWaveAudioIO::SetActive(bool active)
{
    if (active == Active())
        return;
    if (active)
        open();
    else
        close();
}

void TWaveAudioIO::open()
{
    if (m_opening)
        return;
    if (Active())
        throw EWaveAudioInvalidOperation(WaveAudioText::AlreadyOpen);
    m_opening = true;
    m_openReported = false;
    int code = 0;
    try {
        code = openDevice();
    } catch (...) {
        m_opening = false;
        throw;
    }
    m_opening = false;
    if (code != 0)
        errorPath(code);
}

void TWaveAudioIO::close()
{
    if (m_closing)
        return;
    if (m_opening)
        WaitForStart();
    if (!Active())
        throw EWaveAudioInvalidOperation(WaveAudioText::AlreadyClosed);
    m_closing = true;
    m_closeDeadline = QDeadlineTimer(kCloseTimeoutMs);
    requestDeviceClose();
}

void TWaveAudioIO::setClosing()
{
    m_closing = true;
    // A device that closes by itself may first play out what it holds.
    m_closeDeadline =
        QDeadlineTimer(kCloseTimeoutMs + qint64(m_bufferCount + 1) * m_bufferLengthMs);
}

void TWaveAudioIO::SetPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    // Before the open is reported, and while closed, the value waits for the open.
    if (!Active() || m_closing || !m_openReported)
        return;
    applyPause(paused);
    fire(paused ? OnPause : OnResume);
}

void TWaveAudioIO::setPausedFlag(bool paused)
{
    m_paused = paused;
}

void TWaveAudioIO::SetDeviceID(int deviceId)
{
    if (Active())
        throw EWaveAudioInvalidOperation(WaveAudioText::DeviceIdWhileOpen);
    if (deviceId == m_deviceId)
        return;
    if (deviceId != -1 && (deviceId < 0 || deviceId >= NumDevs())) {
        errorPath(-ENODEV);
        return;
    }
    m_deviceId = deviceId;
}

int TWaveAudioIO::NumDevs() const
{
    return int(DeviceNames().size());
}

QString TWaveAudioIO::DeviceName() const
{
    if (m_deviceId == -1)
        return kDefaultWaveDeviceName;
    return DeviceNames().value(m_deviceId);
}

QString TWaveAudioIO::deviceNameToOpen() const
{
    return DeviceName();
}

void TWaveAudioIO::SetBufferLength(quint16 bufferLengthMs)
{
    m_bufferLengthMs = std::max(bufferLengthMs, kMinBufferLengthMs);
}

void TWaveAudioIO::SetBufferCount(quint16 bufferCount)
{
    // Without a buffer nothing would ever be captured or played.
    m_bufferCount = std::max<quint16>(bufferCount, 1);
}

qsizetype TWaveAudioIO::bufferBytes(const WaveFormatRecord& format) const
{
    const qint64 block = std::max<qint64>(format.blockAlign, 1);
    const qint64 bytes = (qint64(m_bufferLengthMs) * format.avgBytesPerSec + 500) / 1000;
    return qsizetype(std::max(block, (bytes + block - 1) / block * block));
}

QString TWaveAudioIO::LastErrorText() const
{
    return alsaErrorText(m_lastError);
}

void TWaveAudioIO::errorPath(int code)
{
    m_lastError = code;
    if (!Active())
        errorWhileInactive();
    if (m_destroying)
        return;
    if (OnError) {
        OnError(*this);
        return;
    }
    throw EWaveAudioSysError(code, alsaErrorText(code));
}

void TWaveAudioIO::fire(const Event& event)
{
    if (event)
        event(*this);
}

void TWaveAudioIO::fireLevel(QByteArrayView samples)
{
    // Levels exist for PCM only. A failing level handler must not cost the captured bytes, so
    // its exception ends here.
    if (!OnLevel || !m_format || m_format->formatTag != WaveFormatRecord::kPcmTag)
        return;
    try {
        OnLevel(*this, waveLevel(samples, m_format->bitsPerSample));
    } catch (const std::exception& e) {
        logHandlerFailure(e.what());
    }
}

std::shared_ptr<DeviceNotificationQueue> TWaveAudioIO::newNotificationQueue()
{
    // Called from the device thread, under the queue's lock; disconnectOwner() ends it before
    // this component goes away.
    return std::make_shared<DeviceNotificationQueue>(
        [this] { QCoreApplication::postEvent(this, new QEvent(kNotificationEvent)); });
}

void TWaveAudioIO::startDevice(std::shared_ptr<DeviceNotificationQueue> queue,
                               WaveFormatRecord format, std::function<void()> threadBody)
{
    m_format = std::move(format);
    m_queue = std::move(queue);
    m_thread = std::thread(std::move(threadBody));
}

void TWaveAudioIO::postToSelf(DeviceNotification notification)
{
    if (m_queue)
        m_queue->post(std::move(notification));
}

bool TWaveAudioIO::event(QEvent* event)
{
    if (event->type() != kNotificationEvent)
        return QObject::event(event);
    dispatchPending();
    return true;
}

void TWaveAudioIO::dispatchPending()
{
    const std::shared_ptr<DeviceNotificationQueue> queue = m_queue;
    if (!queue)
        return;
    queue->wakeHandled();
    // A handler may close and reopen the device: the old queue has nothing more to say then.
    while (queue == m_queue) {
        std::optional<DeviceNotification> next = queue->take();
        if (!next)
            break;
        dispatch(*next);
    }
}

void TWaveAudioIO::dispatch(const DeviceNotification& notification)
{
    try {
        switch (notification.kind) {
        case DeviceNotification::Kind::Opened:
            handleOpened();
            break;
        case DeviceNotification::Kind::Failed:
            handleFailed(notification.code);
            break;
        case DeviceNotification::Kind::Closed:
            handleClosed();
            break;
        default:
            handleNotification(notification);
            break;
        }
    } catch (const std::exception& e) {
        logHandlerFailure(e.what());
    } catch (...) {
        logHandlerFailure("unknown exception");
    }
}

void TWaveAudioIO::handleOpened()
{
    m_openReported = true;
    beforeActivate();
    try {
        fire(OnActivate);
    } catch (const std::exception& e) {
        logHandlerFailure(e.what());
    }
    afterActivate();
}

void TWaveAudioIO::handleFailed(int code)
{
    // The device thread closes a failed device by itself; its Closed follows.
    m_closing = true;
    m_closeDeadline = QDeadlineTimer(kCloseTimeoutMs);
    errorPath(code);
}

void TWaveAudioIO::handleClosed()
{
    if (m_thread.joinable())
        m_thread.join();
    finishClose();
}

void TWaveAudioIO::abandonDevice()
{
    qWarning("Wave device %s did not close within %d ms; it is let go",
             qUtf8Printable(DeviceName()), kCloseTimeoutMs);
    m_queue->disconnectOwner();
    if (m_thread.joinable())
        m_thread.detach();
    try {
        errorPath(-ETIMEDOUT);
    } catch (const std::exception& e) {
        logHandlerFailure(e.what());
    }
    finishClose();
}

void TWaveAudioIO::finishClose()
{
    deviceClosed();
    // The last level event, of an empty buffer.
    fireLevel({});
    m_closing = false;
    if (m_queue) {
        m_queue->disconnectOwner();
        m_queue.reset();
    }
    m_format.reset();
    if (!m_destroying)
        fire(OnDeactivate);
}

void TWaveAudioIO::WaitForStart()
{
    while (Active() && !m_openReported) {
        const std::shared_ptr<DeviceNotificationQueue> queue = m_queue;
        if (std::optional<DeviceNotification> next = queue->take())
            dispatch(*next);
        else
            queue->waitForNotification(kWaitSliceMs);
    }
}

void TWaveAudioIO::WaitForStop()
{
    while (Active()) {
        const std::shared_ptr<DeviceNotificationQueue> queue = m_queue;
        if (std::optional<DeviceNotification> next = queue->take()) {
            dispatch(*next);
            continue;
        }
        if (m_closing && m_closeDeadline.hasExpired()) {
            abandonDevice();
            break;
        }
        queue->waitForNotification(kWaitSliceMs);
    }
}

void TWaveAudioIO::shutdown()
{
    if (m_destroying)
        return;
    m_destroying = true;
    OnActivate = nullptr;
    OnDeactivate = nullptr;
    OnPause = nullptr;
    OnResume = nullptr;
    OnError = nullptr;
    OnLevel = nullptr;
    if (!Active())
        return;
    try {
        close();
    } catch (const std::exception& e) {
        logHandlerFailure(e.what());
    }
    WaitForStop();
}
