#include "recorder/audio/lines/audiowatchdog.h"

#include "recorder/audio/lines/audiolines.h"
#include "recorder/audio/wave.h"
#include "recorder/base/eventlog.h"
#include "recorder/base/launcherstart.h"
#include "recorder/base/recorderfolders.h"
#include "recorder/base/restartevents.h"
#include "recorder/base/restarttexts.h"
#include "recorder/base/runningconfig.h"
#include "recorder/base/servicesupervision.h"
#include "shared/guarded.h"

#include <optional>

AudioWatchdog::AudioWatchdog(AudioLines& lines, const RunningConfig& config, EventLog& events,
                             const TranslationStore& translations, const RecorderFolders& folders,
                             QObject* parent)
    : QObject(parent), m_lines(lines), m_config(config), m_events(events),
      m_translations(translations), m_folders(folders)
{
    m_TMCheckAudio.setInterval(kIntervalMs);
    connect(&m_TMCheckAudio, &QTimer::timeout, this, &AudioWatchdog::TMCheckAudioTimer);
    for (int n = 1; n <= 8; ++n) {
        connect(&lines.line(n), &LineRecorder::deviceError, this,
                [this, n] { AudioRecorderError(n); });
    }
}

void AudioWatchdog::AudioRecorderError(int line)
{
    m_audioFault = true;
    if (!m_failedLines.contains(line))
        m_failedLines.append(line);
    // Enabling a running watchdog does not put its tick off.
    if (!m_TMCheckAudio.isActive())
        m_TMCheckAudio.start();
}

void AudioWatchdog::deviceRecovered(int line)
{
    if (!m_failedLines.removeOne(line) || !m_failedLines.isEmpty())
        return;
    m_audioFault = false;
    m_refusedReason.clear();
    m_TMCheckAudio.stop();
}

void AudioWatchdog::TMCheckAudioTimer()
{
    if (!m_audioFault)
        return;
    QStringList numbers;
    for (int n : m_failedLines)
        numbers << QString::number(n);
    const QString lines = numbers.join(QStringLiteral(", "));
    const QString launcher = ServiceSupervision::wayBack(m_folders.ProgramFolder);

    const QString reason = ServiceSupervision::whyNoWayBack(m_folders.ProgramFolder);
    if (!reason.isEmpty()) {
        // Ending now would leave nothing to start the recorder again: every line would stop.
        if (reason != m_refusedReason) {
            m_refusedReason = reason;
            qWarning("Audio watchdog: %s; the recorder stays up and tries again",
                     qUtf8Printable(reason));
            m_events.Evenimente(RestartTexts::text(
                m_translations, RestartTexts::kWatchdogLauncherMissing, {lines, launcher}));
        }
        return;
    }
    m_refusedReason.clear();
    m_TMCheckAudio.stop();
    RestartEvents::Evenimente(
        m_events, m_folders.TempFolder,
        RestartTexts::text(m_translations, RestartTexts::kWatchdogRestart, {lines, launcher}));
    guarded("audio watchdog: flushing the lines", [this] { m_lines.flushAll(); });
    guarded("audio watchdog: saving the open segments", [this] { saveSegments(); });
    Q_EMIT restartRequested(LauncherStart::restartArguments(std::nullopt));
}

void AudioWatchdog::saveSegments()
{
    // The comparison is strict: a segment of exactly the minimum length is not saved here.
    // The first segment that cannot be saved ends the loop (its exception leaves it).
    const qint64 minimumMs = qint64(m_config.minimRecordingLength) * 1000;
    for (int n = 1; n <= 8; ++n) {
        LineRecorder& line = m_lines.line(n);
        if (minimumMs < line.WaveStorage().Wave().Length())
            line.saveOpenSegment();
    }
}
