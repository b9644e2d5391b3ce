#pragma once

#include "recorder/audio/lines/workfile.h"
#include "recorder/audio/wavestorage.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QTime>
#include <QTimer>
#include <functional>
#include <memory>

class Clock;
class RecordIdGenerator;
class TAudioRecorder;
class TWaveCollection;
struct LineOptions;
struct RunningConfig;

// What a line needs from its owner.
struct LineContext
{
    const Clock& clock;
    const RunningConfig& config;
    RecordIdGenerator& ids;
    QString workFolder; // Temp/
    QString dropFolder; // Messages/
    const TWaveStorage& silentTemplate;
    const TWaveCollection& prompts;
    // Appends a message file name to the archive's queue.
    std::function<void(const QString& messageFile)> queueRecording;
};

// The state of one line's open segment and current run.
struct LineState
{
    QDate SegmentStartDate;
    QTime SegmentStartTime;
    QTime RunStartTime;
    qint64 RunStartTick = 0;
    qint64 LastLoudTick = 0;
    bool HadSound = false;
    bool SplitPending = false;
    QString LastSplitMinute;
    bool RecycleStop = false;
};

// One audio line: decides from the level and the clock when its input device stops and
// restarts, which captured runs are kept, when a segment becomes a recording, and how the line
// takes its open segment up again after a restart.
class LineRecorder : public QObject
{
    Q_OBJECT

public:
    LineRecorder(int line, const LineContext& context, QObject* parent = nullptr);
    ~LineRecorder() override;

    int line() const { return m_line; }
    TAudioRecorder& AudioRecorder() { return *m_recorder; }
    TWaveStorage& WaveStorage() { return m_segment; }
    const LineState& state() const { return m_state; }
    QTimer& TMCanal() { return m_TMCanal; }

    // Start-up of the line: its segment start from the state file, its open segment from the
    // work file, then the recorder opened on `deviceId` when the line is active. A device id
    // below -1 means the line's device is not present: the line stays inactive.
    void start(const QDate& stateDate, const QTime& stateTime, bool hasStateDate, bool hasStateTime,
               int deviceId);

    // Level step: once per captured buffer, and once with 0 when the recorder closes.
    void AudioRecorderLevel(int level);
    void AudioRecorderActivate();
    // Run step: judges the run that has ended, hands off a finished segment, restarts.
    void TMCanalTimer();
    // At program close: ends the current run and judges it, without restarting.
    void flush();

Q_SIGNALS:
    void levelChanged(int level);
    void stateChanged();
    // The line's device failed.
    void deviceError();
    // A segment was closed and handed off.
    void recordingClosed(const QString& messageFile);

private:
    const LineOptions& lineOptions() const;
    bool isContinuous() const;
    void requestStop();
    void loadWorkFile();
    void saveWorkFile();
    void resetSegment();
    void writeSegmentState();
    void closeSegment();
    void restart();

    int m_line;
    LineContext m_context;
    std::unique_ptr<TAudioRecorder> m_recorder;
    TWaveStorage m_segment;
    WorkFile m_workFile;
    QTimer m_TMCanal;
    LineState m_state;
    bool m_closing = false;
};
