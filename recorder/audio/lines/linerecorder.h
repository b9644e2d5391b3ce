#pragma once

#include "recorder/audio/lines/cutconversation.h"
#include "recorder/audio/lines/linefiles.h"
#include "recorder/audio/lines/linerecall.h"
#include "recorder/audio/lines/runfile.h"
#include "recorder/audio/lines/workfile.h"
#include "recorder/audio/wavestorage.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QTime>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class RecordIdGenerator;
class TAudioRecorder;
class TWave;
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
};

// The state of one line's open segment and current run.
struct LineState
{
    // Start of the open segment. A level-activated line's segment starts with its kept run.
    QDate SegmentStartDate;
    QTime SegmentStartTime;
    // Start of the current run: the cut that ended the previous one, or the device's open.
    QDate RunStartDate;
    QTime RunStartTime;
    qint64 RunStartTick = 0;
    qint64 LastLoudTick = 0;
    bool HadSound = false;
    // A split was asked for and the run it ends has not yet been judged.
    bool SplitPending = false;
    QString LastSplitMinute;
    // The cut asked for by the current level event only bounds the run's length.
    bool RecycleStop = false;
    // The current run goes on from a run that the recycle cut inside a stretch of speech: no
    // spoken time goes before it.
    bool ContinuesStretch = false;
};

// A run that a cut (or the device's close) has ended, with what the run step needs to judge
// it; the line goes on capturing the next run meanwhile.
struct EndedRun
{
    QByteArray image; // a complete wave of the run's samples
    QDate startDate;
    QTime startTime;
    bool hadSound = false;
    // The open segment is to be closed after this run.
    bool split = false;
    bool continuesStretch = false;
    // The run file holds the first part of this run.
    bool hasRunFile = false;
};

// One audio line: decides from the level and the clock where the stream of its input device is
// cut into runs, which runs are kept, when a segment becomes a recording, and how the line
// takes its open segment up again after a restart.
//
// The device stays open from the line's start until it is switched off, the program closes or
// the device fails: a run boundary (silence, boundary minute, period, five-minute recycle) is a
// cut at an exact sample position of one uninterrupted stream, so that no sample between two
// runs is lost or counted twice. The cut run waits in a queue for the run step, which judges it
// and writes the files while the device thread keeps capturing the next run.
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

    // Start-up of the line: an audio file of the line left in the drop folder without its
    // message file gets one; its segment start from the state file (written there when the
    // file has none), its open segment from the work file; a run left in the run file by a
    // crash is judged as the run step would have judged it (a continuous run joins its
    // segment; on a level-activated line the minimum length is that of the conversation across
    // the crash, see recoverLevelConversation), and so is a level-activated segment whose
    // close was cut short; then the recorder opened on `deviceId` when the line is active. A device
    // id below -1 means the line's device is not present: the line stays inactive.
    void start(const QDate& stateDate, const QTime& stateTime, bool hasStateDate, bool hasStateTime,
               int deviceId);

    // Level step: once per captured buffer, and once with 0 when the recorder closes. A stop
    // it asks for cuts the stream right after that buffer. A run with sound is also appended to the
    // line's run file whenever otherwise more than the configured seconds ("Run save time") of it
    // could be lost to a crash.
    void AudioRecorderLevel(int level);
    void AudioRecorderActivate();
    // Run step: judges the runs that have ended, in order, and hands off a finished segment;
    // a line whose recorder has closed (its device failed) listens again.
    void TMCanalTimer();
    // At program close: closes the device, and judges the runs that ended and wait for their
    // run step, the run the close ended and the run of a device that failed, without
    // listening again.
    void flush();
    // Writes the open segment to the line's work file as it stands. Throws std::runtime_error
    // when the file cannot be written.
    void saveOpenSegment();

    // The options switched the line on: its recorder opens on `deviceId` (when it is not
    // open already) and the line listens as after a restart; a run left by a failed device is
    // judged first. A `deviceId` below -1 (the device is not present) only switches the line
    // on, for its device to be opened when it comes back (LineWatch).
    void activate(int deviceId);
    // The device failed under the line, or could not be opened: the run it had is judged as a
    // stop would have it judged, and the recorder opens again, on `deviceId`. Nothing happens
    // while the recorder is open or stopping, or when the line is switched off.
    void reopen(int deviceId);
    // The device failed or could not be opened, and has not been opened again since.
    bool deviceFailed() const { return m_deviceFailed; }
    // The recorder captures, or is between two runs of the line (its stop is under way).
    bool listening() const;

    // The options switched the line off: runs that had already ended are judged, then the
    // recorder closes without a run step. The current run is discarded at the next open; the
    // open segment stays in memory and in its work file.
    void deactivate();

    // What the instant recall plays of the line, at most the last `spanMs`: the conversation in
    // progress (the open segment past its template, the ended runs with sound that wait for the
    // run step, and the current run when it has sound), or, when nothing of it has sound, the
    // last recording the line closed, if it closed less than `spanMs` ago. Only copies: the
    // capture goes on into the same run, and no file is touched.
    RecallSnapshot recallSnapshot(qint64 spanMs) const;

    // Fault-injection seam: called at each point of closing a segment.
    void setCloseStepHook(LineFiles::CloseStepHook hook) { m_closeStepHook = std::move(hook); }

Q_SIGNALS:
    void levelChanged(int level);
    void stateChanged();
    // The line's device failed while it was open, or could not be opened again after the
    // line had it.
    void deviceError();
    // The line's device could not be opened, and the line has not had it since its start (it
    // is not there yet, or its sound server is not up).
    void deviceUnavailable();
    // A segment was closed and handed off.
    void recordingClosed(const QString& messageFile);
    // A segment has been closed into a recording; `recording` is the closed segment, valid
    // only during the call (the segment is reset right after).
    void segmentClosed(const TWave& recording);
    // A recording's pair of files is ready in the drop folder for the archive to take up: a
    // closed segment, or audio left by an interrupted close that got its message file.
    void recordingHandedOff(const QString& messageFile);

private:
    const LineOptions& lineOptions() const;
    bool isContinuous() const;
    void requestStop();
    // The recorder cut the current run: it is queued for the run step, the next run begins.
    void runCut(const QByteArray& image);
    EndedRun endCurrentRun(const QByteArray& image);
    void beginRun();
    void armRunStep();
    void judgeEndedRuns();
    void judgeEndedRun(const EndedRun& run);
    // The split of a judged run is done, unless another one is already asked for.
    void splitDone();
    void loadWorkFile();
    void saveWorkFile();
    void resetSegment();
    void writeSegmentState();
    void beginSegmentWithRun(const EndedRun& run);
    // Steps 3 to 5 of the run step for `wave`, the samples of `run`: keeps or drops it, saves
    // the segment, removes the run file once the segment holds what was kept, closes the
    // segment when due.
    void judgeRun(const TWaveStreamAdapter& wave, const EndedRun& run);
    void saveRunIfDue();
    // Start-up: the run a crash left in the run file, judged.
    void recoverRun();
    // Start-up of a level-activated line: a segment whose close was cut short is closed; the
    // run the crash cut (`runStart` valid, not `joined` with the segment) and a part of its
    // conversation that waited in the segment are kept when long enough, and otherwise wait
    // in the segment for the conversation to go on after the restart.
    void recoverLevelConversation(const TWave& run, const QDateTime& runStart, bool joined);
    // The segment holds samples beyond the template.
    bool segmentHasAudio() const;
    // The part of a cut conversation that waited in the segment is dropped.
    void dropHeldPart();
    // How far from the end of a cut conversation the run after the restart may begin and
    // still go on with it.
    qint64 continuationWindowMs() const;
    void closeSegment();
    // Copies the end of the segment being closed for the recall.
    void keepLastRecordingTail();
    void closeStep(LineFiles::CloseStep step);
    void restart();
    void openRecorder();

    int m_line;
    LineContext m_context;
    std::unique_ptr<TAudioRecorder> m_recorder;
    TWaveStorage m_segment;
    WorkFile m_workFile;
    RunFile m_runFile;
    QTimer m_TMCanal;
    LineState m_state;
    LineFiles::CloseStepHook m_closeStepHook;
    bool m_closing = false;
    // The recorder is closed (its device failed, or the close of the program) and its wave
    // holds a run that the run step is to take.
    bool m_stopRequested = false;
    // Ended runs waiting for the run step, oldest first.
    std::deque<EndedRun> m_endedRuns;
    // The current level event has asked for its cut.
    bool m_cutThisLevel = false;
    // The pending split has been given to an ended run.
    bool m_splitCut = false;
    // The run step is running: the level events of the closing recorder that it waits for
    // must not arm the run step again.
    bool m_inRunStep = false;
    // Switched off by the options: the events of the closing recorder request no stop.
    bool m_switchedOff = false;
    // Switched off because its device is not present, while the options keep it on: the line
    // opens again when the device is there.
    bool m_waitingForDevice = false;
    // The recorder has opened since the line's start.
    bool m_hadDevice = false;
    // The device failed since the recorder was last opened: the recorder closed by itself and
    // its run has not been judged.
    bool m_deviceFailed = false;
    // A level-activated line's conversation that a crash cut, taken up at the start, until the
    // first run after the restart has been judged with it.
    std::optional<CutConversation> m_cutConversation;
    // The end of the last recording the line closed, as much as the recall may play of it.
    QByteArray m_lastRecordingTail;
    qint64 m_lastRecordingMs = 0;
    qint64 m_lastRecordingClosedTick = 0;
};
