#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The wave devices of the machine, as ALSA's device hints list them (snd_device_name_hint on
// the "pcm" interface). A device id is a position in one of these lists; -1 selects ALSA's
// "default" device. The names are the hints' NAME texts, which ALSA opens directly and which
// the options store and find again by exact text.

// The name that device id -1 opens.
inline const QString kDefaultWaveDeviceName = QStringLiteral("default");

// Devices that can capture: hints without a direction or marked "Input", in hint order.
QStringList captureDeviceNames();
// Devices that can play: hints without a direction or marked "Output", in hint order.
QStringList playbackDeviceNames();

// A capture device as the options and `calvetra-admin devices` list it: the name stored and
// opened, and the description its hint gives (its first line; empty when it has none).
struct CaptureDevice
{
    QString name;
    QString description;

    friend bool operator==(const CaptureDevice&, const CaptureDevice&) = default;
};

// The devices that can capture now, in hint order: listed for input, not ALSA's "null" (which
// delivers made-up samples), and opened for capture in the line format (one busy with another
// stream counts). Each is opened and closed once, so this takes a moment: call it off the
// interface thread.
QList<CaptureDevice> capturingDevices();
// Whether `name` opens for capture now (busy counts as yes).
bool canCapture(const QString& name);
// "name - description", or the name alone without a description.
QString captureDeviceCaption(const CaptureDevice& device);
