#pragma once

#include <QFlags>

// What a player asks of its output device.
enum class TWaveOutOption
{
    woSetVolume = 0x1,
    woSetPitch = 0x2,
    woSetPlaybackRate = 0x4,
};
Q_DECLARE_FLAGS(TWaveOutOptions, TWaveOutOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TWaveOutOptions)

// What an output device can do. Only volume and stereo volume change what the system does.
enum class TWaveOutDeviceSupport
{
    dsVolume = 0x1,
    dsStereoVolume = 0x2,
    dsPitch = 0x4,
    dsPlaybackRate = 0x8,
    dsPosition = 0x10,
    dsAsynchronize = 0x20,
    dsDirectSound = 0x40,
};
Q_DECLARE_FLAGS(TWaveOutDeviceSupports, TWaveOutDeviceSupport)
Q_DECLARE_OPERATORS_FOR_FLAGS(TWaveOutDeviceSupports)
