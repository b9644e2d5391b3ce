#pragma once

#include "recorder/audio/device/waveaudioin.h"
#include "recorder/audio/wave.h"

#include <QByteArray>
#include <functional>

// An input device that records into a wave it owns. Each open starts the wave anew in the
// capture format (the previous run is discarded); captured bytes are appended as they come;
// after the close has been handled (WaitForStop) the wave is complete and valid and holds the
// whole run, the partly filled last buffer included.
//
// A run can also end without a close: CutRun ends it at an exact sample position of the one
// uninterrupted stream the device keeps delivering. The samples before the cut are handed out
// as a complete wave, the samples after it start the next run in Wave(); none is dropped and
// none is in both.
class TAudioRecorder : public TWaveAudioIn
{
    Q_OBJECT

public:
    // The image of a run that a cut has ended: a complete, valid wave of the capture format.
    using RunCutEvent = std::function<void(TAudioRecorder&, const QByteArray& runImage)>;

    explicit TAudioRecorder(QObject* parent = nullptr);
    // Closes the device and waits for the close first, without events.
    ~TAudioRecorder() override;

    TWave& Wave() { return m_wave; }
    const TWave& Wave() const { return m_wave; }

    // Ends the current run while the device goes on capturing. Asked for inside OnLevel, the
    // cut comes right after that level's buffer (its samples end the run); otherwise at once,
    // after the samples delivered so far. OnRunCut then gets the ended run. Only while the
    // device is open and its wave being written; otherwise nothing happens and the result is
    // false.
    bool CutRun();
    RunCutEvent OnRunCut;

protected:
    void captureStarting(const WaveFormatRecord& format) override;
    qint64 captureData(QByteArrayView samples) override;
    void bufferDelivered() override;
    void deviceClosed() override;
    void errorWhileInactive() override;

private:
    void cutNow();

    TWave m_wave;
    bool m_cutPending = false;
};
