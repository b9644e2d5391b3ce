#include "recorder/audio/device/wavelevel.h"

#include <algorithm>

int waveLevel(QByteArrayView samples, quint16 bitsPerSample)
{
    if (samples.isEmpty())
        return 0;
    if (bitsPerSample == 8) {
        int peak = 0;
        for (const char sample : samples)
            peak = std::max(peak, int(static_cast<unsigned char>(sample)));
        return peak >= 128 ? (peak - 128) * 100 / 127 : 0;
    }
    if (bitsPerSample == 16) {
        int peak = 0;
        for (qsizetype i = 0; i + 1 < samples.size(); i += 2) {
            const auto low = static_cast<unsigned char>(samples[i]);
            const auto high = static_cast<unsigned char>(samples[i + 1]);
            const auto value = static_cast<qint16>(static_cast<quint16>(low | (high << 8)));
            peak = std::max(peak, int(value));
        }
        return peak * 100 / 32767;
    }
    return -1;
}
