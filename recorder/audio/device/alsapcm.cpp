#include "alsapcm.h"

namespace {

// The ALSA sample format of integer PCM; 8-bit PCM is unsigned, wider PCM signed
// little-endian, as in WAV files.
snd_pcm_format_t sampleFormat(const WaveFormatRecord& format)
{
    if (format.formatTag != WaveFormatRecord::kPcmTag)
        return SND_PCM_FORMAT_UNKNOWN;
    switch (format.bitsPerSample) {
    case 8:
        return SND_PCM_FORMAT_U8;
    case 16:
        return SND_PCM_FORMAT_S16_LE;
    case 24:
        return SND_PCM_FORMAT_S24_3LE;
    case 32:
        return SND_PCM_FORMAT_S32_LE;
    default:
        return SND_PCM_FORMAT_UNKNOWN;
    }
}

} // namespace

int AlsaPcm::open(const QString& deviceName, snd_pcm_stream_t stream,
                  const WaveFormatRecord& format, unsigned bufferTimeUs, unsigned periodTimeUs)
{
    close();
    if (sampleFormat(format) == SND_PCM_FORMAT_UNKNOWN || format.channels == 0 ||
        format.samplesPerSec == 0)
        return -EINVAL;
    int rc = snd_pcm_open(&m_pcm, deviceName.toLocal8Bit().constData(), stream, SND_PCM_NONBLOCK);
    if (rc < 0) {
        m_pcm = nullptr;
        return rc;
    }
    rc = configure(format, bufferTimeUs, periodTimeUs);
    if (rc < 0)
        close();
    return rc;
}

int AlsaPcm::configure(const WaveFormatRecord& format, unsigned bufferTimeUs, unsigned periodTimeUs)
{
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    int rc = snd_pcm_hw_params_any(m_pcm, hw);
    if (rc >= 0)
        rc = snd_pcm_hw_params_set_access(m_pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
    if (rc >= 0)
        rc = snd_pcm_hw_params_set_format(m_pcm, hw, sampleFormat(format));
    if (rc >= 0)
        rc = snd_pcm_hw_params_set_channels(m_pcm, hw, format.channels);
    if (rc >= 0)
        rc = snd_pcm_hw_params_set_rate(m_pcm, hw, format.samplesPerSec, 0);
    if (rc < 0)
        return rc;
    // The buffer and period sizes are wishes: a device that cannot meet them keeps its own.
    snd_pcm_hw_params_set_buffer_time_near(m_pcm, hw, &bufferTimeUs, nullptr);
    snd_pcm_hw_params_set_period_time_near(m_pcm, hw, &periodTimeUs, nullptr);
    rc = snd_pcm_hw_params(m_pcm, hw);
    if (rc < 0)
        return rc;
    m_canPause = snd_pcm_hw_params_can_pause(hw) != 0;
    snd_pcm_hw_params_get_buffer_size(hw, &m_bufferFrames);
    m_bytesPerFrame = format.channels * (format.bitsPerSample / 8);

    // Playback starts with the first frame written, so that a short wave is heard too.
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    rc = snd_pcm_sw_params_current(m_pcm, sw);
    if (rc >= 0)
        rc = snd_pcm_sw_params_set_start_threshold(m_pcm, sw, 1);
    if (rc >= 0)
        rc = snd_pcm_sw_params(m_pcm, sw);
    if (rc < 0)
        return rc;
    return snd_pcm_prepare(m_pcm);
}

void AlsaPcm::close()
{
    if (m_pcm != nullptr)
        snd_pcm_close(m_pcm);
    m_pcm = nullptr;
}

int AlsaPcm::wait(int timeoutMs)
{
    const int rc = snd_pcm_wait(m_pcm, timeoutMs);
    return rc < 0 ? recover(rc) : rc;
}

int AlsaPcm::recover(int code)
{
    if (code != -EPIPE && code != -ESTRPIPE && code != -EINTR)
        return code;
    return snd_pcm_recover(m_pcm, code, 1);
}
