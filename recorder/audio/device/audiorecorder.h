#pragma once

#include "recorder/audio/device/waveaudioin.h"
#include "recorder/audio/wave.h"

// An input device that records into a wave it owns. Each open starts the wave anew in the
// capture format (the previous run is discarded); captured bytes are appended as they come;
// after the close has been handled (WaitForStop) the wave is complete and valid and holds the
// whole run, the partly filled last buffer included.
class TAudioRecorder : public TWaveAudioIn
{
    Q_OBJECT

public:
    explicit TAudioRecorder(QObject* parent = nullptr);
    // Closes the device and waits for the close first, without events.
    ~TAudioRecorder() override;

    TWave& Wave() { return m_wave; }
    const TWave& Wave() const { return m_wave; }

protected:
    void captureStarting(const WaveFormatRecord& format) override;
    qint64 captureData(QByteArrayView samples) override;
    void deviceClosed() override;
    void errorWhileInactive() override;

private:
    TWave m_wave;
};
