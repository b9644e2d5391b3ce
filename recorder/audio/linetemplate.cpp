#include "recorder/audio/linetemplate.h"

QByteArray lineTemplateImage()
{
    // "RIFF" 38 "WAVE", "fmt " 16: PCM, 1 channel, 8000 samples/s, 8000 bytes/s, block align
    // 1, 8 bits; "data" 2: two silent samples.
    static const char kImage[] = "RIFF\x26\0\0\0WAVE"
                                 "fmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x40\x1f\0\0\x01\0\x08\0"
                                 "data\x02\0\0\0\x80\x80";
    return QByteArray(kImage, sizeof(kImage) - 1);
}
