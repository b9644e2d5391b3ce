#include "recorder/audio/device/waveaudioout.h"

#include "recorder/audio/device/alsadevicelist.h"
#include "recorder/audio/device/alsaplaybackbackend.h"
#include "recorder/audio/device/devicenotificationqueue.h"
#include "recorder/audio/device/playbackthread.h"
#include "recorder/audio/device/softwarevolume.h"

#include <algorithm>
#include <cerrno>

TWaveAudioOut::TWaveAudioOut(QObject* parent)
    : TWaveAudioIO(parent), m_backendFactory([] { return std::make_unique<AlsaPlaybackBackend>(); })
{}

TWaveAudioOut::~TWaveAudioOut()
{
    shutdown();
}

QStringList TWaveAudioOut::DeviceNames() const
{
    return playbackDeviceNames();
}

qint64 TWaveAudioOut::Position() const
{
    if (!Active() || !DeviceFormat() || !m_playbackThread)
        return m_startPositionMs;
    return m_startPositionMs + DeviceFormat()->msForBytes(m_playbackThread->playedBytes());
}

TWaveOutDeviceSupports TWaveAudioOut::DeviceSupports() const
{
    return TWaveOutDeviceSupport::dsVolume | TWaveOutDeviceSupport::dsStereoVolume |
           TWaveOutDeviceSupport::dsAsynchronize;
}

bool TWaveAudioOut::deviceHasVolume() const
{
    return Active() && DeviceSupports().testFlag(TWaveOutDeviceSupport::dsVolume);
}

void TWaveAudioOut::readVolumeFromDevice() const
{
    if (!deviceHasVolume())
        return;
    m_volumeLeft = volumeLeftPercent(m_deviceVolumeWord);
    m_volumeRight = DeviceSupports().testFlag(TWaveOutDeviceSupport::dsStereoVolume)
                        ? volumeRightPercent(m_deviceVolumeWord)
                        : m_volumeLeft;
}

void TWaveAudioOut::applyStoredVolume()
{
    if (!m_options.testFlag(TWaveOutOption::woSetVolume) || !deviceHasVolume())
        return;
    quint16 left = m_volumeLeft;
    quint16 right = m_volumeRight;
    if (!DeviceSupports().testFlag(TWaveOutDeviceSupport::dsStereoVolume))
        left = right = quint16((left + right) / 2);
    m_deviceVolumeWord = volumeWord(left, right);
    m_playbackThread->setVolumeWord(m_deviceVolumeWord);
}

quint16 TWaveAudioOut::VolumeLeft() const
{
    readVolumeFromDevice();
    return m_volumeLeft;
}

quint16 TWaveAudioOut::VolumeRight() const
{
    readVolumeFromDevice();
    return m_volumeRight;
}

quint16 TWaveAudioOut::Volume() const
{
    readVolumeFromDevice();
    return quint16((m_volumeLeft + m_volumeRight) / 2);
}

void TWaveAudioOut::SetVolumeLeft(quint16 percent)
{
    m_volumeLeft = std::min<quint16>(percent, 100);
    applyStoredVolume();
}

void TWaveAudioOut::SetVolumeRight(quint16 percent)
{
    m_volumeRight = std::min<quint16>(percent, 100);
    applyStoredVolume();
}

void TWaveAudioOut::SetVolume(quint16 percent)
{
    m_volumeLeft = m_volumeRight = std::min<quint16>(percent, 100);
    applyStoredVolume();
}

void TWaveAudioOut::SetBackendFactory(BackendFactory factory)
{
    m_backendFactory = std::move(factory);
}

bool TWaveAudioOut::Query(const WaveFormatRecord& format)
{
    const QString name = deviceNameToOpen();
    if (name.isEmpty())
        return false;
    const std::unique_ptr<PlaybackBackend> backend = m_backendFactory();
    if (backend->open(name, format, bufferBytes(format), BufferCount()) != 0)
        return false;
    backend->close();
    return true;
}

bool TWaveAudioOut::QueryPCM(TPCMFormat format)
{
    const std::optional<WaveFormatRecord> record = PCMWaveFormat(format);
    return record && Query(*record);
}

int TWaveAudioOut::openDevice()
{
    m_buffersAtDevice = 0;
    const std::optional<WaveFormatRecord> format = playbackStarting();
    if (!format)
        return -EINVAL;
    const QString name = deviceNameToOpen();
    if (name.isEmpty())
        return -ENODEV;
    std::unique_ptr<PlaybackBackend> backend = m_backendFactory();
    m_bufferBytes = bufferBytes(*format);
    const int rc = backend->open(name, *format, m_bufferBytes, BufferCount());
    if (rc != 0)
        return rc;
    std::shared_ptr<DeviceNotificationQueue> queue = newNotificationQueue();
    m_playbackThread = std::make_shared<PlaybackThread>(std::move(backend), queue, *format);
    m_playbackThread->setVolumeWord(m_deviceVolumeWord);
    startDevice(std::move(queue), *format, [thread = m_playbackThread] { thread->run(); });
    return 0;
}

void TWaveAudioOut::requestDeviceClose()
{
    m_playbackThread->requestClose();
}

void TWaveAudioOut::applyPause(bool paused)
{
    m_playbackThread->setPaused(paused);
}

void TWaveAudioOut::beforeActivate()
{
    applyStoredVolume();
    if (Paused())
        m_playbackThread->setPaused(true);
    // The first buffer; each filled buffer asks for the next until BufferCount are queued.
    postToSelf({DeviceNotification::Kind::FillRequest});
}

void TWaveAudioOut::handleNotification(const DeviceNotification& notification)
{
    switch (notification.kind) {
    case DeviceNotification::Kind::Played:
        m_buffersAtDevice = std::max(m_buffersAtDevice - 1, 0);
        fillBuffer();
        break;
    case DeviceNotification::Kind::FillRequest:
        fillBuffer();
        break;
    default:
        break;
    }
}

void TWaveAudioOut::fillBuffer()
{
    if (!Active() || Closing() || m_buffersAtDevice >= BufferCount())
        return;
    QByteArray samples(m_bufferBytes, Qt::Uninitialized);
    const qint64 got = readPlaybackData(samples.data(), m_bufferBytes);
    // Only whole frames can be played; a stray byte at the end of a damaged wave is dropped.
    const qint64 block = std::max<qint64>(DeviceFormat()->blockAlign, 1);
    const qint64 playable = got > 0 ? got / block * block : 0;
    if (playable == 0) {
        // The end of the source: no further buffer; the device closes when it has played out.
        setClosing();
        m_playbackThread->finish();
        return;
    }
    samples.truncate(playable);
    fireLevel(samples);
    m_playbackThread->queueBuffer(samples);
    ++m_buffersAtDevice;
    if (m_buffersAtDevice < BufferCount())
        postToSelf({DeviceNotification::Kind::FillRequest});
}

void TWaveAudioOut::refillFromSource()
{
    if (!Active() || Closing() || !m_playbackThread)
        return;
    m_buffersAtDevice = std::max(m_buffersAtDevice - m_playbackThread->discardQueued(), 0);
    fillBuffer();
}

void TWaveAudioOut::deviceClosed()
{
    m_startPositionMs = 0;
}
