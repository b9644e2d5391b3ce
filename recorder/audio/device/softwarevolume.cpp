#include "recorder/audio/device/softwarevolume.h"

#include <algorithm>
#include <cmath>

namespace {

quint32 percentToWord(quint16 percent)
{
    return (quint32(std::min<quint16>(percent, 100)) * 65535 + 50) / 100;
}

quint16 wordToPercent(quint32 word)
{
    return quint16((word * 100 + 32767) / 65535);
}

} // namespace

quint32 volumeWord(quint16 leftPercent, quint16 rightPercent)
{
    return percentToWord(leftPercent) | (percentToWord(rightPercent) << 16);
}

quint16 volumeLeftPercent(quint32 word)
{
    return wordToPercent(word & 0xFFFF);
}

quint16 volumeRightPercent(quint32 word)
{
    return wordToPercent(word >> 16);
}

void applySoftwareVolume(QByteArray& samples, const WaveFormatRecord& format, quint32 volumeWord)
{
    if (volumeWord == 0xFFFFFFFF || format.channels == 0)
        return;
    const double gains[2] = {double(volumeWord & 0xFFFF) / 65535.0,
                             double(volumeWord >> 16) / 65535.0};
    const auto gainOf = [&](qsizetype sampleIndex) {
        return gains[(sampleIndex % format.channels) == 1 ? 1 : 0];
    };
    char* data = samples.data();
    if (format.bitsPerSample == 8) {
        for (qsizetype i = 0; i < samples.size(); ++i) {
            const int centred = int(static_cast<unsigned char>(data[i])) - 128;
            const long scaled = 128 + std::lround(centred * gainOf(i));
            data[i] = static_cast<char>(std::clamp(scaled, 0L, 255L));
        }
    } else if (format.bitsPerSample == 16) {
        for (qsizetype i = 0; i + 1 < samples.size(); i += 2) {
            const auto low = static_cast<unsigned char>(data[i]);
            const auto high = static_cast<unsigned char>(data[i + 1]);
            const auto value = static_cast<qint16>(static_cast<quint16>(low | (high << 8)));
            const long scaled = std::clamp(std::lround(value * gainOf(i / 2)), -32768L, 32767L);
            const auto out = static_cast<quint16>(static_cast<qint16>(scaled));
            data[i] = static_cast<char>(out & 0xFF);
            data[i + 1] = static_cast<char>(out >> 8);
        }
    }
}
