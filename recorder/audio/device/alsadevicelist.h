#pragma once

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
