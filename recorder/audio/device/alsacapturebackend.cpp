#include "alsacapturebackend.h"

#include <algorithm>

namespace {
// The ring buffer holds at least this much, so that a capture thread held up for a moment
// loses nothing, and periods are short, so that the bytes reach the thread soon after they
// were captured.
constexpr unsigned kMinRingMs = 1000;
constexpr unsigned kMaxPeriodMs = 50;
} // namespace

int AlsaCaptureBackend::open(const QString& deviceName, const WaveFormatRecord& format,
                             qsizetype bufferBytes, int bufferCount)
{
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
    const snd_pcm_uframes_t frames = snd_pcm_uframes_t(maxBytes / m_pcm.bytesPerFrame());
    if (frames == 0)
        return 0;
    const int ready = snd_pcm_wait(m_pcm.handle(), timeoutMs);
    if (ready < 0)
        return restartAfter(ready);
    if (ready == 0)
        return 0;
    const snd_pcm_sframes_t got = snd_pcm_readi(m_pcm.handle(), data, frames);
    if (got == -EAGAIN)
        return 0;
    if (got < 0)
        return restartAfter(int(got));
    return qint64(got) * m_pcm.bytesPerFrame();
}

int AlsaCaptureBackend::stop()
{
    return snd_pcm_drop(m_pcm.handle());
}

void AlsaCaptureBackend::close()
{
    m_pcm.close();
}
