#include "recorder/audio/lines/linewatch.h"

#include "recorder/audio/device/audiorecorder.h"
#include "recorder/audio/device/capturethread.h"
#include "recorder/audio/lines/audiolines.h"
#include "recorder/audio/lines/linestatustexts.h"
#include "recorder/base/eventlog.h"
#include "recorder/base/runningconfig.h"
#include "shared/guarded.h"

#include <optional>

namespace {
size_t at(int line)
{
    return static_cast<size_t>(line - 1);
}
} // namespace

LineWatch::LineWatch(AudioLines& lines, const RunningConfig& config, EventLog& events,
                     const TranslationStore& translations,
                     std::function<QStringList()> captureDevices, QObject* parent)
    : QObject(parent), m_lines(lines), m_config(config), m_events(events), m_texts(translations),
      m_captureDevices(std::move(captureDevices))
{
    m_shown.fill(LineStatus::Off);
    m_TMRetry.setInterval(kRetryIntervalMs);
    connect(&m_TMRetry, &QTimer::timeout, this, &LineWatch::TMRetryTimer);
    for (int n = 1; n <= 8; ++n) {
        LineRecorder& line = lines.line(n);
        connect(&line, &LineRecorder::deviceError, this, [this, n] { deviceFailed(n); });
        connect(&line, &LineRecorder::deviceUnavailable, this, [this, n] { deviceUnavailable(n); });
        connect(&line, &LineRecorder::levelChanged, this, [this, n] { audioArrived(n); });
        connect(&line, &LineRecorder::stateChanged, this, [this, n] { refresh(n); });
    }
}

void LineWatch::start()
{
    m_started = true;
    TMRetryTimer();
    m_TMRetry.start();
}

void LineWatch::TMRetryTimer()
{
    std::optional<QStringList> devices;
    for (int n = 1; n <= 8; ++n) {
        const LineOptions& options = m_config.lines[at(n)];
        LineRecorder& line = m_lines.line(n);
        if (!options.active) {
            m_outage[at(n)] = false;
            m_reported[at(n)] = false;
            refresh(n);
            continue;
        }
        if (!line.listening()) {
            if (!m_outage[at(n)])
                beginOutage(n, LineStatusTexts::kUnavailable, {});
            // A recorder still closing is opened again at the next tick.
            if (line.AudioRecorder().Active()) {
                refresh(n);
                continue;
            }
            guarded("listing the capture devices for a line's retry", [&] {
                if (!devices)
                    devices = m_captureDevices ? m_captureDevices() : QStringList();
            });
            const int deviceId =
                options.deviceName.isEmpty()
                    ? -1
                    : static_cast<int>(devices.value_or(QStringList()).indexOf(options.deviceName));
            if (deviceId >= 0) {
                guarded("opening a line's device again", [&] { line.reopen(deviceId); });
                // A line shown off (its device was missing) is shown on; one shown on keeps
                // its player as it is.
                if (line.listening() && !m_lines.player(n).lineActive())
                    guarded("showing an audio line",
                            [&] { m_lines.player(n).ActivareLinia(true); });
            }
        }
        refresh(n);
    }
}

void LineWatch::deviceFailed(int n)
{
    const TAudioRecorder& recorder = m_lines.line(n).AudioRecorder();
    if (recorder.LastError() == CaptureThread::kStallCode)
        beginOutage(n, LineStatusTexts::kStalled, {QString::number(m_config.lineStallTime)});
    else
        beginOutage(n, LineStatusTexts::kDeviceError, {recorder.LastErrorText()});
}

void LineWatch::deviceUnavailable(int n)
{
    if (!m_outage[at(n)])
        beginOutage(n, LineStatusTexts::kUnavailable, {});
}

void LineWatch::beginOutage(int n, const QString& textId, const QStringList& more)
{
    m_outage[at(n)] = true;
    // One event per outage: the retries that fail say nothing more.
    if (!m_reported[at(n)]) {
        m_reported[at(n)] = true;
        writeEvent(textId, eventValues(n) + more);
    }
    refresh(n);
}

void LineWatch::audioArrived(int n)
{
    LineRecorder& line = m_lines.line(n);
    // Bytes captured by the device the line listens on: the last level of a close counts only
    // if the device had delivered, and never that of a device that failed or was let go.
    if (!m_outage[at(n)] || !line.listening() || line.AudioRecorder().Position() <= 0)
        return;
    m_outage[at(n)] = false;
    if (m_reported[at(n)])
        writeEvent(LineStatusTexts::kBack, eventValues(n));
    m_reported[at(n)] = false;
    refresh(n);
    Q_EMIT deviceRecovered(n);
}

LineStatus LineWatch::status(int n) const
{
    if (!m_started)
        return LineStatus::Off;
    LineRecorder& line = m_lines.line(n);
    return lineStatus(
        {m_config.lines[at(n)].active, m_outage[at(n)], line.listening(), line.state().HadSound});
}

QString LineWatch::indicatorText(int n) const
{
    const LineStatus shown = status(n);
    const QString word =
        shown == LineStatus::Off ? QString() : m_texts.message(lineStatusTextId(shown), {});
    return m_texts.message(LineStatusTexts::kIndicator,
                           {QString::number(n), m_config.lines[at(n)].id, word});
}

QString LineWatch::indicatorsName() const
{
    return m_texts.message(LineStatusTexts::kIndicators, {});
}

void LineWatch::refresh(int n)
{
    const LineStatus now = status(n);
    if (now == m_shown[at(n)])
        return;
    m_shown[at(n)] = now;
    Q_EMIT statusChanged(n);
}

QStringList LineWatch::eventValues(int n) const
{
    const LineOptions& options = m_config.lines[at(n)];
    return {QString::number(n), options.id, options.deviceName};
}

void LineWatch::writeEvent(const QString& textId, const QStringList& values)
{
    const QString text = m_texts.message(textId, values);
    // Also on the console, where a recorder without its window leaves its trace.
    qWarning("Line watch: %s", qUtf8Printable(text));
    m_events.Evenimente(text);
}
