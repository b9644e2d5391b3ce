#include "recorder/audio/wavestorage.h"

void TWaveStorage::SetWave(const TWaveStreamAdapter* wave)
{
    if (wave)
        m_wave.Assign(*wave);
    else
        m_wave.Clear();
}
