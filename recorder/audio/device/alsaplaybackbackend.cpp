#include "recorder/audio/device/alsaplaybackbackend.h"

#include <algorithm>

namespace {
// The ring buffer holds about one buffer of the layer (so that what is queued is soon heard,
// and a seek or pause takes effect soon), but not less than this.
constexpr unsigned kMinRingMs = 200;
} // namespace

int AlsaPlaybackBackend::open(const QString& deviceName, const WaveFormatRecord& format,
                              qsizetype bufferBytes, int /*bufferCount*/)
{
    const auto ringMs = std::max<qint64>(kMinRingMs, format.msForBytes(bufferBytes));
    m_paused = false;
    return m_pcm.open(deviceName, SND_PCM_STREAM_PLAYBACK, format, unsigned(ringMs * 1000),
                      unsigned(ringMs * 1000 / 4));
}

qint64 AlsaPlaybackBackend::write(const char* data, qint64 count, int timeoutMs)
{
    const snd_pcm_uframes_t frames = snd_pcm_uframes_t(count / m_pcm.bytesPerFrame());
    if (frames == 0)
        return 0;
    const int ready = m_pcm.wait(timeoutMs);
    if (ready < 0)
        return m_pcm.recover(ready);
    if (ready == 0)
        return 0;
    const snd_pcm_sframes_t put = snd_pcm_writei(m_pcm.handle(), data, frames);
    if (put == -EAGAIN)
        return 0;
    if (put < 0)
        return m_pcm.recover(int(put));
    return qint64(put) * m_pcm.bytesPerFrame();
}

qint64 AlsaPlaybackBackend::pendingBytes()
{
    snd_pcm_t* pcm = m_pcm.handle();
    const snd_pcm_state_t state = snd_pcm_state(pcm);
    // An underrun means that everything written has been played.
    if (state == SND_PCM_STATE_XRUN || state == SND_PCM_STATE_SETUP)
        return 0;
    snd_pcm_sframes_t delay = 0;
    const int rc = snd_pcm_delay(pcm, &delay);
    if (rc == -EPIPE)
        return 0;
    if (rc < 0)
        return rc;
    return qint64(std::max<snd_pcm_sframes_t>(delay, 0)) * m_pcm.bytesPerFrame();
}

int AlsaPlaybackBackend::pause(bool paused)
{
    if (paused == m_paused)
        return 0;
    m_paused = paused;
    snd_pcm_t* pcm = m_pcm.handle();
    const snd_pcm_state_t state = snd_pcm_state(pcm);
    if (!m_pcm.canPause())
        return 0;
    if (paused && state == SND_PCM_STATE_RUNNING)
        return snd_pcm_pause(pcm, 1);
    if (!paused && state == SND_PCM_STATE_PAUSED)
        return snd_pcm_pause(pcm, 0);
    return 0;
}

int AlsaPlaybackBackend::drop()
{
    snd_pcm_t* pcm = m_pcm.handle();
    const int rc = snd_pcm_drop(pcm);
    if (rc < 0)
        return rc;
    // Dropping also ends a pause; the playback thread pauses again when it is still paused.
    m_paused = false;
    return snd_pcm_prepare(pcm);
}

void AlsaPlaybackBackend::close()
{
    m_pcm.close();
}
