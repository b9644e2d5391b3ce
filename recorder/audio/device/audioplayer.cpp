#include "recorder/audio/device/audioplayer.h"

#include <algorithm>

TAudioPlayer::TAudioPlayer(QObject* parent) : TWaveAudioOut(parent)
{
    connect(&m_wave, &TWaveStreamAdapter::changing, this, [this] {
        if (Active())
            SetActive(false);
    });
}

TAudioPlayer::~TAudioPlayer()
{
    shutdown();
}

void TAudioPlayer::SetWave(const TWaveStreamAdapter* wave)
{
    if (Active())
        SetActive(false);
    if (wave != nullptr)
        m_wave.Assign(*wave);
    else
        m_wave.Clear();
}

void TAudioPlayer::SetPosition(qint64 ms)
{
    ms = std::max<qint64>(ms, 0);
    if (m_wave.State() == TWaveStreamState::wssReading)
        m_wave.SetPosition(qint64(m_wave.WaveFormat()->bytesForMs(ms)));
    setStartPositionMs(ms);
    refillFromSource();
}

std::optional<WaveFormatRecord> TAudioPlayer::playbackStarting()
{
    if (!m_wave.BeginRead())
        return std::nullopt;
    std::optional<WaveFormatRecord> format = m_wave.WaveFormat();
    m_wave.SetPosition(qint64(format->bytesForMs(startPositionMs())));
    return format;
}

qint64 TAudioPlayer::readPlaybackData(char* data, qint64 maxBytes)
{
    return std::max<qint64>(m_wave.Read(data, maxBytes), 0);
}

void TAudioPlayer::deviceClosed()
{
    TWaveAudioOut::deviceClosed();
    m_wave.EndRead();
}

void TAudioPlayer::errorWhileInactive()
{
    if (m_wave.State() == TWaveStreamState::wssReading)
        m_wave.EndRead();
}
