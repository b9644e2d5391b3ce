#include "recorder/audio/device/alsaerrortext.h"

#include <alsa/asoundlib.h>

QString alsaErrorText(int code)
{
    if (code == 0)
        return QString();
    return QString::fromLocal8Bit(snd_strerror(code < 0 ? code : -code));
}
