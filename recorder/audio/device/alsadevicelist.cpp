#include "recorder/audio/device/alsadevicelist.h"

#include <alsa/asoundlib.h>
#include <cstdlib>

namespace {

// One hint field as text; ALSA hands out a copy that the caller frees.
QString hintField(const void* hint, const char* field)
{
    char* value = snd_device_name_get_hint(hint, field);
    if (value == nullptr)
        return QString();
    QString text = QString::fromLocal8Bit(value);
    std::free(value);
    return text;
}

QStringList deviceNames(const QString& direction)
{
    QStringList names;
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0 || hints == nullptr)
        return names;
    for (void** hint = hints; *hint != nullptr; ++hint) {
        const QString name = hintField(*hint, "NAME");
        const QString ioid = hintField(*hint, "IOID");
        // A hint without IOID serves both directions.
        if (!name.isEmpty() && (ioid.isEmpty() || ioid == direction))
            names.append(name);
    }
    snd_device_name_free_hint(hints);
    return names;
}

} // namespace

QStringList captureDeviceNames()
{
    return deviceNames(QStringLiteral("Input"));
}

QStringList playbackDeviceNames()
{
    return deviceNames(QStringLiteral("Output"));
}
