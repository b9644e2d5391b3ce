#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class AudioLines;
class EventLog;
struct RecorderFolders;
struct RunningConfig;
class TranslationStore;

// The audio watchdog `TMCheckAudio`: the first device error of any line arms it; 15 s later it
// keeps what the lines hold and asks for a restart of the whole recorder through the launcher,
// which opens every device anew. Meanwhile the line watch opens a failed line's device again
// every 5 s; when every failed line delivers audio again before the tick, the watchdog is
// disarmed instead.
//
// Before asking, every line is flushed as at close (a level-activated line hands off the
// conversation it holds, a continuous line saves its open segment, the failed line's own run is
// judged too), and then every open segment longer than the minimum recording length is saved
// as its line's work file. When the launcher cannot be started, nothing is flushed: the
// recorder stays up on the lines that still work, with an event, and tries again at the next
// tick. Every restart it asks for writes an event that the next recorder still shows.
class AudioWatchdog : public QObject
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 15000;

    // Its events are in the language of `translations`.
    AudioWatchdog(AudioLines& lines, const RunningConfig& config, EventLog& events,
                  const TranslationStore& translations, const RecorderFolders& folders,
                  QObject* parent = nullptr);

    // `AudioRecorder1Error` ... `AudioRecorder8Error`: the device of line `line` failed.
    // Arms the watchdog; the first tick comes 15 s after the first error.
    void AudioRecorderError(int line);
    // The device of line `line` delivers audio again (LineWatch opened it anew): the line no
    // longer needs the restart. When no failed line is left, the watchdog is disarmed; a
    // restart would only cut every line's conversation.
    void deviceRecovered(int line);
    // The watchdog step.
    void TMCheckAudioTimer();

    bool AudioFaultFlag() const { return m_audioFault; }
    QTimer& TMCheckAudio() { return m_TMCheckAudio; }
    // The lines whose device failed, in the order of their first error.
    const QList<int>& failedLines() const { return m_failedLines; }

Q_SIGNALS:
    // The lines are flushed and their segments saved: the recorder is to close and start the
    // launcher with `launcherArguments`.
    void restartRequested(const QStringList& launcherArguments);

private:
    void saveSegments();

    AudioLines& m_lines;
    const RunningConfig& m_config;
    EventLog& m_events;
    const TranslationStore& m_translations;
    const RecorderFolders& m_folders;
    QTimer m_TMCheckAudio;
    bool m_audioFault = false;
    QList<int> m_failedLines;
    // Why the launcher could not be started at the last tick: the event is written once per
    // reason, not at every retry.
    QString m_refusedReason;
};
