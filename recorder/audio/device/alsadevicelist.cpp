#include "recorder/audio/device/alsadevicelist.h"

#include "recorder/audio/device/alsapcm.h"
#include "recorder/audio/pcmformat.h"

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

bool canCapture(const QString& name)
{
    AlsaPcm probe;
    const int rc = probe.open(name, SND_PCM_STREAM_CAPTURE, lineWaveFormat(), 100000, 50000);
    probe.close();
    return rc == 0 || rc == -EBUSY;
}

QList<CaptureDevice> capturingDevices()
{
    QList<CaptureDevice> devices;
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0 || hints == nullptr)
        return devices;
    for (void** hint = hints; *hint != nullptr; ++hint) {
        const QString name = hintField(*hint, "NAME");
        const QString ioid = hintField(*hint, "IOID");
        if (name.isEmpty() || !(ioid.isEmpty() || ioid == u"Input") || name == u"null")
            continue;
        const QString description = hintField(*hint, "DESC").section(u'\n', 0, 0).trimmed();
        devices.append({name, description});
    }
    snd_device_name_free_hint(hints);
    // Opened after the hints are freed: an open may read the configuration again.
    QList<CaptureDevice> capturing;
    for (const CaptureDevice& device : devices)
        if (canCapture(device.name))
            capturing.append(device);
    return capturing;
}

QString captureDeviceCaption(const CaptureDevice& device)
{
    if (device.description.isEmpty() || device.description == device.name)
        return device.name;
    return device.name + QStringLiteral(" - ") + device.description;
}
