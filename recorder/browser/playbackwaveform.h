#pragma once

#include "recorder/audio/wavepeaks.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <thread>

class TWaveStreamAdapter;

// The waveform of the recording in the main window's player: its peaks, computed once on a
// worker thread so that the window keeps drawing while an hour of audio is read, and kept for
// as long as that recording is the one played (pausing, seeking or playing it again costs
// nothing).
//
// A recording is named by its recording id; a wave without one (played from elsewhere) is
// known by its bytes, which stay shared with the player's wave (no copy) until release().
class PlaybackWaveform : public QObject
{
    Q_OBJECT

public:
    explicit PlaybackWaveform(QObject* parent = nullptr);
    // A computation still running is asked to stop and waited for.
    ~PlaybackWaveform() override;

    // The wave now in the player, named `recordingId` (empty when it has none). The same
    // recording as the one held or being computed: nothing happens. Otherwise the peaks held
    // go, and those of this wave are computed off this thread; peaksReady follows.
    void show(const QString& recordingId, const TWaveStreamAdapter& wave);
    // The player let go of its wave: the bytes shared with it are let go too (the peaks of a
    // recording with an id stay, for playing it again).
    void release();

    // The peaks of the recording shown, once ready.
    const WavePeaks& peaks() const { return m_peaks; }
    bool ready() const { return m_ready; }
    // The computations started so far.
    int computations() const { return m_computations; }

Q_SIGNALS:
    void peaksReady();

private:
    struct Job;
    // The wave is the one held (its bytes, or its recording id), which it then names.
    bool holds(const QString& recordingId, const TWaveStreamAdapter& wave);
    void stopJob();
    void takeResult(quint64 generation, const WavePeaks& peaks);

    QString m_recordingId;
    QByteArray m_image;
    WavePeaks m_peaks;
    bool m_ready = false;
    bool m_shown = false;
    quint64 m_generation = 0;
    int m_computations = 0;
    std::shared_ptr<std::atomic_bool> m_cancel;
    std::thread m_worker;
};
