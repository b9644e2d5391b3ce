#include "recorder/audio/device/alsacapturebackend.h"

#include <algorithm>
#include <cerrno>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {
// The ring buffer holds at least this much, so that a capture thread held up for a moment
// loses nothing, and periods are short, so that the bytes reach the thread soon after they
// were captured. (Longer periods would save wake-ups, but the pulse plugin asks the sound
// server for fragments of a period, and longer fragments cut off more of the end of what
// another client plays into the line.)
constexpr unsigned kMinRingMs = 1000;
constexpr unsigned kMaxPeriodMs = 50;
} // namespace

AlsaCaptureBackend::AlsaCaptureBackend() : m_wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

AlsaCaptureBackend::~AlsaCaptureBackend()
{
    m_pcm.close();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

int AlsaCaptureBackend::open(const QString& deviceName, const WaveFormatRecord& format,
                             qsizetype bufferBytes, int bufferCount)
{
    m_deviceName = deviceName;
    m_format = format;
    const qint64 bufferMs = format.msForBytes(bufferBytes);
    const auto ringMs = std::max<qint64>(kMinRingMs, bufferMs * std::max(bufferCount, 1));
    const auto periodMs = std::clamp<qint64>(bufferMs, 1, kMaxPeriodMs);
    return m_pcm.open(deviceName, SND_PCM_STREAM_CAPTURE, format, unsigned(ringMs * 1000),
                      unsigned(periodMs * 1000));
}

int AlsaCaptureBackend::start()
{
    snd_pcm_t* pcm = m_pcm.handle();
    if (snd_pcm_state(pcm) != SND_PCM_STATE_PREPARED) {
        const int rc = snd_pcm_prepare(pcm);
        if (rc < 0)
            return rc;
    }
    return snd_pcm_start(pcm);
}

int AlsaCaptureBackend::restartAfter(int code)
{
    const int rc = m_pcm.recover(code);
    if (rc < 0)
        return rc;
    return snd_pcm_state(m_pcm.handle()) == SND_PCM_STATE_PREPARED ? snd_pcm_start(m_pcm.handle())
                                                                   : 0;
}

qint64 AlsaCaptureBackend::read(char* data, qint64 maxBytes, int timeoutMs)
{
    snd_pcm_t* pcm = m_pcm.handle();
    const snd_pcm_uframes_t frames = snd_pcm_uframes_t(maxBytes / m_pcm.bytesPerFrame());
    if (frames == 0)
        return 0;
    // The wait is for all the frames asked for (the rest of the capture thread's buffer),
    // not for the first period: the thread only hands over whole buffers, so waking it for
    // every period would cost without use. Half the ring at most, so that nothing is
    // overwritten meanwhile. Whatever has come when the wait ends early (timeout, wake-up)
    // is taken all the same; without a timeout nothing is waited for: a pause or close takes
    // what the device holds.
    if (timeoutMs > 0) {
        const snd_pcm_uframes_t wanted = std::clamp<snd_pcm_uframes_t>(
            frames, 1, std::max<snd_pcm_uframes_t>(m_pcm.bufferFrames() / 2, 1));
        const int ready = m_pcm.wait(timeoutMs, m_wakeFd, wanted);
        if (ready < 0)
            return restartAfter(ready);
    }
    // A non-blocking read of more than is there, while less than a period is there, takes
    // nothing; so ask for no more than the device holds.
    const snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm);
    if (avail < 0)
        return restartAfter(int(avail));
    if (avail == 0)
        return 0;
    const snd_pcm_sframes_t got =
        snd_pcm_readi(pcm, data, std::min(frames, snd_pcm_uframes_t(avail)));
    if (got == -EAGAIN)
        return 0;
    if (got < 0)
        return restartAfter(int(got));
    return qint64(got) * m_pcm.bytesPerFrame();
}

int AlsaCaptureBackend::checkPresent()
{
    snd_pcm_t* pcm = m_pcm.handle();
    if (pcm == nullptr || snd_pcm_type(pcm) != SND_PCM_TYPE_IOPLUG)
        return 0;
    AlsaPcm probe;
    const int rc = probe.open(m_deviceName, SND_PCM_STREAM_CAPTURE, m_format, 100000, 50000);
    probe.close();
    // A device that takes one stream only is there when it is busy with ours.
    return rc == -EBUSY ? 0 : std::min(rc, 0);
}

int AlsaCaptureBackend::stop()
{
    return snd_pcm_drop(m_pcm.handle());
}

void AlsaCaptureBackend::close()
{
    m_pcm.close();
}

void AlsaCaptureBackend::wakeUp()
{
    if (m_wakeFd < 0)
        return;
    const eventfd_t one = 1;
    // The counter only fails to take 1 when it is about to overflow: then a wake-up is
    // pending anyway.
    [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
}
