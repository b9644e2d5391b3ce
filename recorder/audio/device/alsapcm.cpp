#include "recorder/audio/device/alsapcm.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>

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

// The error that a device in `state` reports when its descriptors signal an error, as
// snd_pcm_wait maps it.
int stateError(snd_pcm_state_t state)
{
    switch (state) {
    case SND_PCM_STATE_XRUN:
        return -EPIPE;
    case SND_PCM_STATE_SUSPENDED:
        return -ESTRPIPE;
    case SND_PCM_STATE_DISCONNECTED:
        return -ENODEV;
    default:
        return -EIO;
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
    m_rate = format.samplesPerSec;
    snd_pcm_hw_params_get_rate(hw, &m_rate, nullptr);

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
    // How much must be there before the device counts as ready (ALSA's default: a period).
    m_availMin = 1;
    if (snd_pcm_sw_params_get_avail_min(sw, &m_availMin) < 0 || m_availMin == 0)
        m_availMin = 1;
    return snd_pcm_prepare(m_pcm);
}

void AlsaPcm::close()
{
    if (m_pcm != nullptr)
        snd_pcm_close(m_pcm);
    m_pcm = nullptr;
}

int AlsaPcm::wait(int timeoutMs, int wakeFd, snd_pcm_uframes_t frames)
{
    // snd_pcm_wait polls again at once as long as the descriptors signal but the device says
    // it is not ready. ALSA's pulse plugin leaves its descriptor signalled while less than a
    // period has come in (for seconds while a stream starts on a busy sound server), so
    // snd_pcm_wait burns a whole core there. This loop waits the same way but sleeps instead.
    const QDeadlineTimer deadline(std::max(timeoutMs, 0));
    const snd_pcm_uframes_t wanted = frames > 0 ? frames : m_availMin;
    for (;;) {
        const snd_pcm_sframes_t avail = snd_pcm_avail_update(m_pcm);
        if (avail < 0)
            return int(avail);
        if (snd_pcm_uframes_t(avail) >= wanted)
            return 1;
        const qint64 remainingMs = deadline.remainingTime();
        if (remainingMs <= 0)
            return 0;
        const int count = snd_pcm_poll_descriptors_count(m_pcm);
        if (count < 0)
            return count;
        m_pollFds.resize(size_t(count) + 1);
        int rc = snd_pcm_poll_descriptors(m_pcm, m_pollFds.data(), unsigned(count));
        if (rc < 0)
            return rc;
        pollfd& wake = m_pollFds[size_t(count)];
        wake = {wakeFd, POLLIN, 0};
        rc = ::poll(m_pollFds.data(), nfds_t(count + 1), int(remainingMs));
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            return -errno;
        }
        if (rc == 0)
            return 0;
        if ((wake.revents & POLLIN) != 0) {
            eventfd_t wakeUps = 0;
            eventfd_read(wakeFd, &wakeUps);
            return 0;
        }
        unsigned short revents = 0;
        if (count > 0) {
            rc = snd_pcm_poll_descriptors_revents(m_pcm, m_pollFds.data(), unsigned(count),
                                                  &revents);
            if (rc < 0)
                return rc;
        }
        if ((revents & (POLLERR | POLLNVAL)) != 0)
            return stateError(snd_pcm_state(m_pcm));
        if ((revents & (POLLIN | POLLOUT)) != 0 && wanted <= m_availMin)
            return 1;
        // Signalled but not ready, or ready for a period while more frames are wanted: wait
        // about as long as the missing frames take (still answering a wake-up), then look
        // again. The descriptors may stay signalled meanwhile, so they are not polled.
        const qint64 missing = qint64(wanted) - qint64(avail);
        const qint64 rate = std::max<qint64>(m_rate, 1);
        const qint64 sleepMs =
            std::clamp<qint64>((missing * 1000 + rate - 1) / rate, 1, remainingMs);
        wake.revents = 0;
        rc = ::poll(&wake, 1, int(sleepMs));
        if (rc > 0 && (wake.revents & POLLIN) != 0) {
            eventfd_t wakeUps = 0;
            eventfd_read(wakeFd, &wakeUps);
            return 0;
        }
    }
}

int AlsaPcm::recover(int code)
{
    if (code != -EPIPE && code != -ESTRPIPE && code != -EINTR)
        return code;
    return snd_pcm_recover(m_pcm, code, 1);
}
