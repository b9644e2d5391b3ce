#pragma once

#include "recorder/audio/wave.h"

// Holds one wave for its owner (a line's open segment, the lines' silent template). The wave
// lives and dies with the holder; assigning a wave copies its bytes.
class TWaveStorage
{
public:
    TWave& Wave() { return m_wave; }
    const TWave& Wave() const { return m_wave; }
    // Copies the image of `wave` into the held wave; nullptr empties it.
    void SetWave(const TWaveStreamAdapter* wave);

private:
    TWave m_wave;
};
