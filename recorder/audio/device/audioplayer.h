#pragma once

#include "recorder/audio/device/waveaudioout.h"
#include "recorder/audio/wave.h"

// An output device that plays a wave it owns. Assigning a wave stops the player and copies the
// wave's bytes; any change of the owned wave stops it too. Position is writable (seek).
class TAudioPlayer : public TWaveAudioOut
{
    Q_OBJECT

public:
    explicit TAudioPlayer(QObject* parent = nullptr);
    // Closes the device and waits for the close first, without events.
    ~TAudioPlayer() override;

    TWave& Wave() { return m_wave; }
    const TWave& Wave() const { return m_wave; }
    // Stops the player and copies `wave`'s bytes; nullptr empties the player's wave.
    void SetWave(const TWaveStreamAdapter* wave);

    using TWaveAudioOut::Position;
    // Seek to `ms` (below 0 is 0). At or beyond the end of the wave the player closes as at
    // the end of the wave. While closed, the next open starts there.
    void SetPosition(qint64 ms);

protected:
    std::optional<WaveFormatRecord> playbackStarting() override;
    qint64 readPlaybackData(char* data, qint64 maxBytes) override;
    void deviceClosed() override;
    void errorWhileInactive() override;

private:
    TWave m_wave;
};
