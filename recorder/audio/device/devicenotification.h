#pragma once

#include <QByteArray>

// What a device thread tells its component, in the order it happened.
struct DeviceNotification
{
    enum class Kind
    {
        Opened,      // the thread runs and owns the device
        Captured,    // input: one buffer of captured bytes (a partial one at a stop)
        StartFailed, // input: capturing could not start (code)
        Played,      // output: one queued buffer is done with
        FillRequest, // output: the component asks itself for another buffer
        Failed,      // the device failed (code); the thread closes it
        Closed,      // the device is closed; the thread's last word
    };

    Kind kind;
    QByteArray samples = {};
    int code = 0;
};
