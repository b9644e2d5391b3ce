#pragma once

#include "recorder/audio/device/waveaudioio.h"

#include <QString>
#include <QStringList>
#include <QThread>

// Records the events of a wave device as texts ("activate", "level 50", "error -19", ...),
// and whether every one of them ran on the thread that owns the device.
struct DeviceEvents
{
    explicit DeviceEvents(TWaveAudioIO& device)
    {
        const auto note = [this](const QString& text) {
            entries.append(text);
            if (QThread::currentThread() != owner)
                offThread = true;
        };
        device.OnActivate = [note](TWaveAudioIO&) {
            note(QStringLiteral("activate"));
        };
        device.OnDeactivate = [note](TWaveAudioIO&) {
            note(QStringLiteral("deactivate"));
        };
        device.OnPause = [note](TWaveAudioIO&) {
            note(QStringLiteral("pause"));
        };
        device.OnResume = [note](TWaveAudioIO&) {
            note(QStringLiteral("resume"));
        };
        device.OnError = [note](TWaveAudioIO& d) {
            note(QStringLiteral("error %1").arg(d.LastError()));
        };
        device.OnLevel = [this, note](TWaveAudioIO&, int level) {
            levels.append(level);
            note(QStringLiteral("level %1").arg(level));
        };
    }

    QThread* owner = QThread::currentThread();
    QStringList entries;
    QList<int> levels;
    bool offThread = false;
};
