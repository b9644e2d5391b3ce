#include "recorder/audio/lines/linerecorder.h"

#include "recorder/archive/recordids.h"
#include "recorder/audio/device/audiorecorder.h"
#include "recorder/audio/lines/cutconversation.h"
#include "recorder/audio/lines/linefiles.h"
#include "recorder/audio/lines/segmentappend.h"
#include "recorder/audio/lines/spokentime.h"
#include "recorder/base/linetype.h"
#include "recorder/base/runningconfig.h"
#include "shared/clock.h"
#include "shared/durationtext.h"
#include "shared/formatdt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {
constexpr qint64 kRecycleMs = 300000;
constexpr int kRunStepDelayMs = 100;
} // namespace

LineRecorder::LineRecorder(int line, const LineContext& context, QObject* parent)
    : QObject(parent), m_line(line), m_context(context),
      m_recorder(std::make_unique<TAudioRecorder>()),
      m_workFile(context.workFolder + LineFiles::workFileName(line)),
      m_runFile(context.workFolder + LineFiles::runFileName(line))
{
    m_recorder->SetPCMFormat(TPCMFormat::Mono8Bit8000Hz);
    m_segment.SetWave(&m_context.silentTemplate.Wave());
    m_TMCanal.setInterval(kRunStepDelayMs);
    m_TMCanal.setSingleShot(true);
    connect(&m_TMCanal, &QTimer::timeout, this, &LineRecorder::TMCanalTimer);
    m_recorder->OnLevel = [this](TWaveAudioIO&, int level) {
        AudioRecorderLevel(level);
    };
    m_recorder->OnActivate = [this](TWaveAudioIO&) {
        AudioRecorderActivate();
    };
    m_recorder->OnDeactivate = [this](TWaveAudioIO&) {
        Q_EMIT stateChanged();
    };
    m_recorder->OnRunCut = [this](TAudioRecorder&, const QByteArray& image) {
        runCut(image);
    };
    m_recorder->OnError = [this](TWaveAudioIO& device) {
        m_deviceFailed = true;
        // A device the line has had since its start that fails, open or at an open, is a
        // device error; one that the line has not had yet is waited for.
        if (device.Active() || m_hadDevice)
            Q_EMIT deviceError();
        else
            Q_EMIT deviceUnavailable();
    };
}

LineRecorder::~LineRecorder() = default;

const LineOptions& LineRecorder::lineOptions() const
{
    return m_context.config.lines[static_cast<size_t>(m_line - 1)];
}

bool LineRecorder::isContinuous() const
{
    return LineType::of(lineOptions().type).continuous;
}

void LineRecorder::requestStop()
{
    if (m_switchedOff)
        return;
    // An open recorder cuts its stream: the run ends after the buffer of this level event and
    // the next one starts with the sample after it. One cut per level event, whatever asked.
    if (m_cutThisLevel)
        return;
    if (m_recorder->Active() && m_recorder->CutRun()) {
        m_cutThisLevel = true;
        return;
    }
    // A closed recorder (its device failed and closed) holds its last run in its wave.
    m_stopRequested = true;
    armRunStep();
}

void LineRecorder::armRunStep()
{
    // The run step itself takes the events of a close it waits for; arming it again from there
    // would leave a run step behind with nothing to judge.
    if (!m_inRunStep && !m_TMCanal.isActive())
        m_TMCanal.start();
}

EndedRun LineRecorder::endCurrentRun(const QByteArray& image)
{
    EndedRun run;
    run.image = image;
    run.startDate = m_state.RunStartDate;
    run.startTime = m_state.RunStartTime;
    run.hadSound = m_state.HadSound;
    run.continuesStretch = m_state.ContinuesStretch;
    run.split = m_state.SplitPending && !m_splitCut;
    if (run.split)
        m_splitCut = true;
    // Only the oldest waiting run can have one: no run file is written while runs wait.
    run.hasRunFile = m_endedRuns.empty() && m_runFile.savedBytes() > 0;
    return run;
}

void LineRecorder::beginRun()
{
    const QDateTime now = m_context.clock.now();
    const qint64 nowTick = m_context.clock.monotonicMs();
    m_state.LastLoudTick = nowTick;
    m_state.RunStartTick = nowTick;
    m_state.HadSound = false;
    m_state.RunStartTime = now.time();
    m_state.RunStartDate = now.date();
    // Speech that goes on across a recycle is one stretch: its spoken time went before the
    // run the recycle cut.
    m_state.ContinuesStretch = m_state.RecycleStop;
}

void LineRecorder::runCut(const QByteArray& image)
{
    m_endedRuns.push_back(endCurrentRun(image));
    beginRun();
    armRunStep();
    Q_EMIT stateChanged();
}

void LineRecorder::AudioRecorderActivate()
{
    m_hadDevice = true;
    m_state.RunStartTick = m_context.clock.monotonicMs();
}

void LineRecorder::AudioRecorderLevel(int level)
{
    m_cutThisLevel = false;
    try {
        Q_EMIT levelChanged(level);
        m_state.RecycleStop = false;
        Q_EMIT stateChanged();

        const RunningConfig& config = m_context.config;
        const qint64 nowTick = m_context.clock.monotonicMs();
        if (level < config.startRecordingLevel) {
            if (nowTick - m_state.LastLoudTick >= qint64(config.stopRecordingTime) * 1000)
                requestStop();
        } else {
            m_state.LastLoudTick = nowTick;
            m_state.HadSound = true;
        }
        try {
            saveRunIfDue();
        } catch (const std::exception& e) {
            // The run stays in memory; the next level event tries again.
            qWarning("Line %d: saving the run in progress: %s", m_line, e.what());
        }

        const LineType type = LineType::of(lineOptions().type);
        if (!type.continuous)
            return;
        const QDateTime now = m_context.clock.now();
        const QString t = FormatDT::time(now.time());
        const int minute = t.mid(3, 2).toInt();
        const QString k = t.left(5);
        const auto& boundaries = type.boundaryMinutes;
        if (std::find(boundaries.begin(), boundaries.end(), minute) != boundaries.end() &&
            k != m_state.LastSplitMinute) {
            m_state.LastSplitMinute = k;
            m_state.SplitPending = true;
            // A split asked for again before the run of the last one was judged gets a cut of
            // its own.
            m_splitCut = false;
            requestStop();
        }
        if (!m_state.SplitPending) {
            const bool otherDay =
                FormatDT::date(m_state.SegmentStartDate) != FormatDT::date(now.date());
            const int elapsedMs = m_state.SegmentStartTime.msecsTo(now.time());
            if (otherDay || elapsedMs > type.period.msecsSinceStartOfDay()) {
                m_state.LastSplitMinute = k;
                m_state.SplitPending = true;
                requestStop();
            }
        }
        if (!m_state.SplitPending && nowTick - m_state.RunStartTick > kRecycleMs) {
            m_state.RecycleStop = true;
            requestStop();
        }
    } catch (const std::exception& e) {
        // The step ends here; the next level event tries again.
        qWarning("Line %d: level step: %s", m_line, e.what());
    }
}

void LineRecorder::saveWorkFile()
{
    QDir().mkpath(m_context.workFolder);
    m_workFile.save(m_segment.Wave());
}

void LineRecorder::resetSegment()
{
    m_segment.SetWave(&m_context.silentTemplate.Wave());
    m_workFile.forget();
}

void LineRecorder::writeSegmentState()
{
    QDir().mkpath(m_context.workFolder);
    const LineFiles::SegmentState state(m_context.workFolder + LineFiles::kStateFileName);
    if (!state.write(m_line, m_state.SegmentStartDate, m_state.SegmentStartTime))
        throw std::runtime_error("cannot write the segment state file");
}

void LineRecorder::beginSegmentWithRun(const EndedRun& run)
{
    // A level-activated recording is the conversation of its kept run: it starts when that
    // run started, not when the line's previous recording was closed.
    m_state.SegmentStartDate = run.startDate;
    m_state.SegmentStartTime = run.startTime;
    try {
        writeSegmentState();
    } catch (const std::exception& e) {
        qWarning("Line %d: %s; the segment start is kept in memory", m_line, e.what());
    }
}

void LineRecorder::closeStep(LineFiles::CloseStep step)
{
    if (m_closeStepHook)
        m_closeStepHook(step);
}

void LineRecorder::closeSegment()
{
    LineFiles::RecordingMessage message;
    message.date = m_state.SegmentStartDate;
    message.time = m_state.SegmentStartTime;
    message.lineId = lineOptions().id;
    message.duration = Calculeazadurata(m_segment.Wave().Length());
    message.lineType = lineOptions().type;
    const QString code = m_context.ids.CodRec();
    closeStep(LineFiles::CloseStep::Started);
    // Throws with nothing changed: the segment stays open in memory and in its work file.
    const auto closed = LineFiles::closeSegment(m_line, code, m_context.workFolder,
                                                m_context.dropFolder, message, m_closeStepHook);
    keepLastRecordingTail();
    try {
        Q_EMIT segmentClosed(m_segment.Wave());
    } catch (const std::exception& e) {
        qWarning("Line %d: passing on the closed segment failed: %s", m_line, e.what());
    }
    if (closed.messagePending) {
        qWarning("Line %d: %s waits in the drop folder for its message file", m_line,
                 qUtf8Printable(closed.audioFile));
    } else {
        try {
            closeStep(LineFiles::CloseStep::MessageWritten);
            Q_EMIT recordingHandedOff(closed.messageFile);
            Q_EMIT recordingClosed(closed.messageFile);
            closeStep(LineFiles::CloseStep::Queued);
        } catch (const std::exception& e) {
            qWarning("Line %d: %s was not queued (%s); the archive's folder scan finds it", m_line,
                     qUtf8Printable(closed.messageFile), e.what());
        }
    }

    // The recording has left the segment: nothing after this point may keep it for a second
    // hand-off, so the rest only warns when it fails.
    resetSegment();
    try {
        saveWorkFile();
        closeStep(LineFiles::CloseStep::TemplateSaved);
    } catch (const std::exception& e) {
        qWarning("Line %d: the new segment's work file was not saved: %s", m_line, e.what());
    }
    const QDateTime now = m_context.clock.now();
    m_state.SegmentStartTime = now.time();
    m_state.SegmentStartDate = now.date();
    try {
        writeSegmentState();
        closeStep(LineFiles::CloseStep::StateWritten);
    } catch (const std::exception& e) {
        qWarning("Line %d: %s; the segment start is kept in memory", m_line, e.what());
    }
}

void LineRecorder::saveRunIfDue()
{
    // A run without sound is dropped by the run step, and so it would be after a crash: it is
    // never written. Neither is a run whose stop is already under way.
    if (!m_state.HadSound || m_stopRequested || m_inRunStep || m_switchedOff || m_cutThisLevel ||
        !m_endedRuns.empty())
        return;
    const QByteArrayView samples = m_recorder->Wave().writtenSamples();
    // The recorder captures in the line format, that of every segment.
    const std::optional<WaveFormatRecord> format =
        m_recorder->DeviceFormat() ? m_recorder->DeviceFormat()
                                   : m_context.silentTemplate.Wave().WaveFormat();
    if (samples.isEmpty() || !format || format->avgBytesPerSec == 0)
        return;
    // The level comes before its buffer's samples are added, and the next buffer is still in
    // the device: with those two, no more than the configured seconds are ever only in memory.
    const qint64 unsavedMs =
        (samples.size() - m_runFile.savedBytes()) * 1000 / qint64(format->avgBytesPerSec);
    const qint64 bufferMs = m_recorder->BufferLength();
    if (unsavedMs + 2 * bufferMs <= qint64(m_context.config.runSaveTime) * 1000)
        return;
    QDir().mkpath(m_context.workFolder);
    m_runFile.save(*format, QDateTime(m_state.RunStartDate, m_state.RunStartTime), samples);
}

void LineRecorder::splitDone()
{
    if (!m_splitCut)
        return; // asked for again, and not yet cut: the next cut closes the segment
    const bool anotherWaits = std::any_of(m_endedRuns.begin(), m_endedRuns.end(),
                                          [](const EndedRun& r) { return r.split; });
    if (anotherWaits)
        return;
    m_state.SplitPending = false;
    m_splitCut = false;
}

void LineRecorder::judgeRun(const TWaveStreamAdapter& wave, const EndedRun& run)
{
    const qint64 runMs = wave.Length();
    const RunningConfig& config = m_context.config;
    const bool continuous = isContinuous();
    const qint64 minimumMs = qint64(config.minimRecordingLength) * 1000;
    // A continuous line keeps whatever was said, however short; a level-activated recording
    // has its minimum length. A run of pure silence is dropped on both.
    bool keep = run.hadSound && (continuous || runMs > minimumMs);
    if (!continuous && m_cutConversation) {
        // The first run after a crash that cut a conversation: the minimum length is that of
        // the conversation across the crash.
        const ContinuationVerdict verdict = judgeContinuation(
            *m_cutConversation, run.hadSound, runMs, QDateTime(run.startDate, run.startTime),
            minimumMs, continuationWindowMs());
        m_cutConversation.reset();
        if (!verdict.goesOn || !verdict.keep)
            dropHeldPart();
        keep = verdict.keep;
    }
    if (keep) {
        const bool segmentEmpty =
            m_segment.Wave().DataSize() <= m_context.silentTemplate.Wave().DataSize();
        if (continuous && config.addRecordingTime && (!run.continuesStretch || segmentEmpty))
            AdaugaOra(m_segment.Wave(), m_context.prompts, FormatDT::time(run.startTime));
        if (appendToSegment(m_segment.Wave(), wave) && !continuous && segmentEmpty)
            beginSegmentWithRun(run);
    }
    if (m_segment.Wave().Length() > 1000) {
        saveWorkFile();
        // The work file holds what was kept of the run: the run file has done its work.
        m_runFile.remove();
        if (continuous && !run.split)
            return;
        if (run.split)
            splitDone();
        closeSegment();
        return;
    }
    m_runFile.remove();
    if (run.split) {
        splitDone();
        const QDateTime now = m_context.clock.now();
        m_state.SegmentStartTime = now.time();
        m_state.SegmentStartDate = now.date();
        resetSegment();
        saveWorkFile();
        writeSegmentState();
    }
}

void LineRecorder::judgeEndedRun(const EndedRun& run)
{
    TWave wave;
    wave.setImage(run.image);
    // A run file that holds the first part of the run gets the rest, so that it holds the
    // whole run while the segment is saved: a crash in between is then recognised at the next
    // start by the segment ending with the run file's samples.
    if (run.hasRunFile && wave.Valid()) {
        try {
            m_runFile.save(*wave.WaveFormat(), QDateTime(run.startDate, run.startTime),
                           wave.samples());
        } catch (const std::exception& e) {
            qWarning("Line %d: completing the run file: %s", m_line, e.what());
        }
    }
    judgeRun(wave, run);
}

void LineRecorder::judgeEndedRuns()
{
    while (!m_endedRuns.empty()) {
        EndedRun run = std::move(m_endedRuns.front());
        m_endedRuns.pop_front();
        try {
            judgeEndedRun(run);
        } catch (const std::exception& e) {
            // A failed step (a file that cannot be written, say) keeps the open segment in
            // memory and in its work file; the line goes on recording so that nothing more is
            // lost. A split that did not happen is carried by the next cut.
            qWarning("Line %d: the run step failed: %s", m_line, e.what());
            if (run.split && m_state.SplitPending)
                m_splitCut = false;
        }
    }
    // The run in progress writes its run file from its first sample.
    m_runFile.forget();
}

void LineRecorder::TMCanalTimer()
{
    m_TMCanal.stop();
    struct RunStepScope
    {
        bool& flag;
        explicit RunStepScope(bool& f) : flag(f) { flag = true; }
        ~RunStepScope() { flag = false; }
    };
    const RunStepScope scope(m_inRunStep);
    if (m_stopRequested) {
        // The recorder closed under the line (or is closing at the end of the program): the
        // run in its wave is the last of its stream. A cut that the close's last buffer asked
        // for is queued before it.
        m_recorder->WaitForStop();
        const TWave& closed = m_recorder->Wave();
        if (closed.Valid())
            m_endedRuns.push_back(endCurrentRun(closed.image()));
        m_recorder->Wave().Clear();
        m_stopRequested = false;
        m_deviceFailed = false;
    }
    judgeEndedRuns();
    if (!m_closing && !m_recorder->Active())
        restart();
}

void LineRecorder::restart()
{
    try {
        beginRun();
        m_state.ContinuesStretch = false;
        m_recorder->Wave().Clear();
        m_runFile.forget();
        m_stopRequested = false;
        m_deviceFailed = false;
        if (lineOptions().active && !m_switchedOff)
            openRecorder();
        Q_EMIT stateChanged();
    } catch (const std::exception& e) {
        qWarning("Line %d: the restart failed: %s", m_line, e.what());
    }
}

void LineRecorder::loadWorkFile()
{
    const QString path = m_workFile.path();
    m_workFile.forget();
    if (!QFile::exists(path))
        return;
    try {
        m_workFile.load(m_segment.Wave());
        if (m_segment.Wave().SameFormat(m_context.silentTemplate.Wave()))
            return;
    } catch (const std::exception& e) {
        qWarning("Line %d: the work file cannot be read: %s", m_line, e.what());
    }
    // The file holds no segment of the line format: keep it aside under a new name, so that
    // whatever audio it holds is not overwritten, and start from the template.
    const QString aside =
        m_context.workFolder +
        QStringLiteral("Channel %1.unreadable-%2.wav").arg(m_line).arg(m_context.ids.CodRec());
    QFile::rename(path, aside);
    resetSegment();
}

void LineRecorder::start(const QDate& stateDate, const QTime& stateTime, bool hasStateDate,
                         bool hasStateTime, int deviceId)
{
    const QDateTime now = m_context.clock.now();
    // Before anything else of the line: a close cut short by a crash may have left the audio
    // of a recording without its message file, which only the line can write.
    LineFiles::OrphanOwner owner{m_line, lineOptions().id, lineOptions().type, std::nullopt};
    if (hasStateDate && hasStateTime)
        owner.segmentStart = QDateTime(stateDate, stateTime);
    try {
        for (const QString& messageFile :
             LineFiles::adoptOrphanAudio(owner, m_context.workFolder, m_context.dropFolder)) {
            Q_EMIT recordingHandedOff(messageFile);
        }
    } catch (const std::exception& e) {
        qWarning("Line %d: taking up audio files left without a message failed: %s", m_line,
                 e.what());
    }

    m_state.SegmentStartTime = hasStateTime ? stateTime : now.time();
    m_state.SegmentStartDate = hasStateDate ? stateDate : now.date();
    if (!hasStateTime || !hasStateDate) {
        // The segment starts now, and the state file says so from now on: a segment resumed
        // after a crash keeps this start rather than that of the restart.
        try {
            writeSegmentState();
        } catch (const std::exception& e) {
            qWarning("Line %d: %s; the segment start is kept in memory", m_line, e.what());
        }
    }
    loadWorkFile();
    m_cutConversation.reset();
    try {
        recoverRun();
    } catch (const std::exception& e) {
        qWarning("Line %d: taking up the run left by a crash failed: %s", m_line, e.what());
    }
    m_state.LastSplitMinute = FormatDT::time(now.time()).left(5);
    m_state.SplitPending = false;
    m_splitCut = false;
    m_endedRuns.clear();
    m_state.LastLoudTick = m_context.clock.monotonicMs();
    m_state.HadSound = false;
    m_state.RecycleStop = false;
    m_state.ContinuesStretch = false;
    m_recorder->Wave().Clear();
    m_runFile.forget();
    m_stopRequested = false;
    m_deviceFailed = false;
    m_switchedOff = false;
    m_waitingForDevice = false;
    m_hadDevice = false;
    m_state.RunStartTime = now.time();
    m_state.RunStartDate = now.date();
    if (deviceId < -1)
        return;
    m_recorder->SetDeviceID(deviceId);
    if (lineOptions().active)
        openRecorder();
    Q_EMIT stateChanged();
}

void LineRecorder::openRecorder()
{
    m_recorder->SetStallTimeoutMs(m_context.config.lineStallTime * 1000);
    m_recorder->SetActive(true);
}

bool LineRecorder::listening() const
{
    return !m_deviceFailed && !m_switchedOff && (m_recorder->Active() || m_stopRequested);
}

void LineRecorder::reopen(int deviceId)
{
    if ((m_switchedOff && !m_waitingForDevice) || m_closing || m_inRunStep ||
        m_recorder->Active() || !lineOptions().active)
        return;
    m_TMCanal.stop();
    m_recorder->SetDeviceID(deviceId);
    if (m_waitingForDevice) {
        // Its run was discarded when its device went from the options' list.
        m_switchedOff = false;
        m_waitingForDevice = false;
        restart();
        return;
    }
    // The run step judges what the failed device captured and opens it again.
    m_stopRequested = true;
    TMCanalTimer();
}

void LineRecorder::flush()
{
    // A line that is listening, one with ended runs not yet judged, and one whose device
    // failed under it: those runs are judged here, or they would be lost.
    const bool listening = m_recorder->Active() && !m_switchedOff;
    if (!listening && m_endedRuns.empty() && !m_stopRequested && !m_deviceFailed)
        return;
    m_closing = true;
    m_TMCanal.stop();
    if (listening || m_stopRequested || m_deviceFailed) {
        m_stopRequested = true;
        if (m_recorder->Active())
            m_recorder->SetActive(false);
    }
    TMCanalTimer();
    // The runs have been judged; a second flush finds nothing to hand off again.
    m_stopRequested = false;
    m_deviceFailed = false;
}

void LineRecorder::saveOpenSegment()
{
    saveWorkFile();
}

void LineRecorder::activate(int deviceId)
{
    if (deviceId < -1) {
        // Not present: the recorder closes as for a switch-off, and the line waits for its
        // device (LineWatch opens it when it is there).
        if (!m_waitingForDevice)
            deactivate();
        m_waitingForDevice = true;
        return;
    }
    m_switchedOff = false;
    m_closing = false;
    m_waitingForDevice = false;
    if (m_deviceFailed) {
        // The run the failed device left is judged, not dropped.
        reopen(deviceId);
        return;
    }
    if (m_recorder->Active() || m_stopRequested)
        return;
    m_recorder->SetDeviceID(deviceId);
    // A run starts as after a restart: the silence before the switch does not count.
    restart();
}

void LineRecorder::recoverRun()
{
    std::optional<RunFile::Saved> saved;
    try {
        saved = RunFile::load(m_runFile.path());
    } catch (const std::exception& e) {
        qWarning("Line %d: the run file cannot be read: %s", m_line, e.what());
    }
    TWave run;
    if (saved) {
        run.setImage(saved->image);
        if (!run.SameFormat(m_context.silentTemplate.Wave())) {
            // Not a run of the line format: kept aside, whatever it holds, and not taken up.
            const QString aside =
                m_context.workFolder +
                QStringLiteral("Run %1.unreadable-%2.wav").arg(m_line).arg(m_context.ids.CodRec());
            QFile::rename(m_runFile.path(), aside);
            qWarning("Line %d: the run file is no wave of the line format; kept as %s", m_line,
                     qUtf8Printable(aside));
            saved.reset();
            run.Clear();
        }
    }
    // A run the segment already ends with was judged and saved before the crash; only its
    // file was left.
    const QByteArrayView runSamples = run.samples();
    const bool joined =
        saved && !runSamples.isEmpty() && m_segment.Wave().samples().endsWith(runSamples);

    QDateTime start;
    if (saved) {
        start = saved->start;
        if (!start.isValid())
            start = QFileInfo(m_runFile.path()).lastModified().addMSecs(-run.Length());
        qWarning("Line %d: a run of %lld ms started %s was left by an unexpected stop; it is "
                 "judged now",
                 m_line, static_cast<long long>(run.Length()),
                 qUtf8Printable(FormatDT::dateTime(start)));
    }
    if (!isContinuous()) {
        recoverLevelConversation(run, start, joined);
        return;
    }
    if (!saved)
        return;
    EndedRun recovered;
    recovered.startDate = start.date();
    recovered.startTime = start.time();
    // A run file is only written while its run has sound; the run was cut short by the crash,
    // not by a split. Whether it went on from a recycled run is not known: it gets its spoken
    // time.
    recovered.hadSound = !joined;
    judgeRun(run, recovered);
}

bool LineRecorder::segmentHasAudio() const
{
    return m_segment.Wave().DataSize() > m_context.silentTemplate.Wave().DataSize();
}

void LineRecorder::dropHeldPart()
{
    if (!segmentHasAudio())
        return;
    resetSegment();
    saveWorkFile();
}

qint64 LineRecorder::continuationWindowMs() const
{
    // What the crash kept from the run file, and a restart through the service unit or the
    // launcher.
    constexpr qint64 kRestartAllowanceMs = 60000;
    return qint64(m_context.config.runSaveTime) * 1000 + kRestartAllowanceMs;
}

void LineRecorder::recoverLevelConversation(const TWave& run, const QDateTime& runStart,
                                            bool joined)
{
    const qint64 minimumMs = qint64(m_context.config.minimRecordingLength) * 1000;
    const bool cut = runStart.isValid() && !joined && !run.samples().isEmpty();
    // A segment longer than the minimum holds a run that was judged and kept before the crash
    // (its conversation had ended in silence) and whose close was cut short: it is closed now,
    // as its run step would have closed it.
    if (segmentHasAudio() && m_segment.Wave().Length() > minimumMs) {
        saveWorkFile();
        if (!cut)
            m_runFile.remove();
        closeSegment();
    }
    // What else the segment holds is the part of a conversation that an earlier crash cut,
    // shorter than the minimum, that waited for the conversation to go on; it ends where the
    // run file's samples end when the segment already holds them.
    QDateTime heldEnd;
    if (segmentHasAudio()) {
        heldEnd = joined ? runStart.addMSecs(run.Length())
                         : QDateTime(m_state.SegmentStartDate, m_state.SegmentStartTime)
                               .addMSecs(m_segment.Wave().Length());
    }
    if (!cut) {
        m_runFile.remove();
        if (segmentHasAudio())
            m_cutConversation = CutConversation{m_segment.Wave().Length(), heldEnd};
        return;
    }

    // The run the crash cut: it goes on with the held part or begins a conversation of its
    // own, and is kept when that conversation is long enough; otherwise it waits in the
    // segment, saved as the work file, for the run after the restart.
    const qint64 runMs = run.Length();
    if (segmentHasAudio() &&
        !judgeContinuation(CutConversation{m_segment.Wave().Length(), heldEnd}, true, runMs,
                           runStart, minimumMs, continuationWindowMs())
             .goesOn)
        dropHeldPart();
    EndedRun recovered;
    recovered.startDate = runStart.date();
    recovered.startTime = runStart.time();
    recovered.hadSound = true;
    const bool segmentEmpty = !segmentHasAudio();
    if (appendToSegment(m_segment.Wave(), run) && segmentEmpty)
        beginSegmentWithRun(recovered);
    saveWorkFile();
    m_runFile.remove();
    const QDateTime runEnd = runStart.addMSecs(runMs);
    if (m_segment.Wave().Length() > minimumMs) {
        closeSegment();
        m_cutConversation = CutConversation{0, runEnd};
    } else {
        m_cutConversation = CutConversation{m_segment.Wave().Length(), runEnd};
    }
}

void LineRecorder::deactivate()
{
    m_TMCanal.stop();
    // Runs that ended before the switch are whole and judged as usual; only the run in
    // progress is discarded.
    if (!m_endedRuns.empty()) {
        m_inRunStep = true;
        judgeEndedRuns();
        m_inRunStep = false;
    }
    m_switchedOff = true;
    m_waitingForDevice = false;
    // The run that the switch discards is not taken up at the next start either.
    m_runFile.remove();
    m_stopRequested = false;
    if (m_recorder->Active())
        m_recorder->SetActive(false);
    Q_EMIT stateChanged();
}

void LineRecorder::keepLastRecordingTail()
{
    const QByteArrayView samples = m_segment.Wave().samples();
    const qint64 templateBytes = m_context.silentTemplate.Wave().DataSize();
    const QByteArrayView recorded = samples.sliced(std::min<qint64>(templateBytes, samples.size()));
    m_lastRecordingTail =
        recallTail({recorded}, qint64(m_context.config.recallMinutes) * 60 * kRecallBytesPerSecond);
    m_lastRecordingMs = recorded.size() * 1000 / kRecallBytesPerSecond;
    m_lastRecordingClosedTick = m_context.clock.monotonicMs();
}

RecallSnapshot LineRecorder::recallSnapshot(qint64 spanMs) const
{
    const qint64 span = std::max<qint64>(spanMs, 0);
    const qint64 maxBytes = span * kRecallBytesPerSecond / 1000;
    std::vector<QByteArrayView> pieces;
    // The waves of the ended runs are parsed here; the views below point into their images.
    std::deque<TWave> endedRuns;
    const QByteArrayView segment = m_segment.Wave().samples();
    const qint64 templateBytes = m_context.silentTemplate.Wave().DataSize();
    if (segment.size() > templateBytes)
        pieces.push_back(segment.sliced(templateBytes));
    for (const EndedRun& run : m_endedRuns) {
        if (!run.hadSound)
            continue;
        endedRuns.emplace_back().setImage(run.image);
        pieces.push_back(endedRuns.back().samples());
    }
    if (m_state.HadSound) {
        const TWave& wave = m_recorder->Wave();
        pieces.push_back(wave.State() == TWaveStreamState::wssWriting ? wave.writtenSamples()
                                                                      : wave.samples());
    }

    RecallSnapshot snapshot;
    qint64 total = 0;
    for (const QByteArrayView piece : pieces)
        total += piece.size();
    if (total > 0) {
        snapshot.source = RecallSnapshot::Source::ConversationInProgress;
        snapshot.samples = recallTail(pieces, maxBytes);
        snapshot.conversationMs = total * 1000 / kRecallBytesPerSecond;
        return snapshot;
    }
    const bool lastIsRecent = m_context.clock.monotonicMs() - m_lastRecordingClosedTick <= span;
    if (!m_lastRecordingTail.isEmpty() && lastIsRecent) {
        snapshot.source = RecallSnapshot::Source::LastRecording;
        snapshot.samples = recallTail({m_lastRecordingTail}, maxBytes);
        snapshot.conversationMs = m_lastRecordingMs;
    }
    return snapshot;
}
