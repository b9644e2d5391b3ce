#pragma once

#include "recorder/audio/lines/linestatus.h"
#include "recorder/base/storagetexts.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <array>
#include <functional>

class AudioLines;
class EventLog;
struct RunningConfig;
class TranslationStore;

// Keeps every line that is switched on capturing, and tells whether it does. A line whose
// device failed (an error, or no audio for "Line stall time" seconds), or whose device is not
// there or cannot be opened (after a start, after "Setează"), is in an outage: it is shown
// failed, one event names the line and its device, and every 5 s (`TMRetry`) its run is judged
// and its device, found again by name in the present devices, opened again, until it delivers
// audio again (another event). A device that the line had since its start and that fails (open,
// or at its next open) also arms the audio watchdog; when it delivers again, the watchdog is told
// (deviceRecovered).
class LineWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int kRetryIntervalMs = 5000;

    // `captureDevices` lists the names of the capture devices present, in device order.
    LineWatch(AudioLines& lines, const RunningConfig& config, EventLog& events,
              const TranslationStore& translations, std::function<QStringList()> captureDevices,
              QObject* parent = nullptr);

    // Once the lines have started: the first look at once, then every 5 s.
    void start();
    // The retry step; also right after "Setează" changed the lines.
    void TMRetryTimer();
    QTimer& TMRetry() { return m_TMRetry; }

    LineStatus status(int line) const;
    // The indicator's tooltip and accessible text: the line, its identifier and its status.
    QString indicatorText(int line) const;
    // The name of the indicators as a group.
    QString indicatorsName() const;

Q_SIGNALS:
    // The status of `line` changed (or its texts, after a change of language).
    void statusChanged(int line);
    // The device of `line` delivers audio again after an outage.
    void deviceRecovered(int line);

private:
    void deviceFailed(int line);
    void deviceUnavailable(int line);
    void audioArrived(int line);
    void beginOutage(int line, const QString& textId, const QStringList& more);
    void refresh(int line);
    QStringList eventValues(int line) const;
    void writeEvent(const QString& textId, const QStringList& values);

    AudioLines& m_lines;
    const RunningConfig& m_config;
    EventLog& m_events;
    StorageTexts m_texts;
    std::function<QStringList()> m_captureDevices;
    QTimer m_TMRetry;
    bool m_started = false;
    // Index 0 = line 1.
    std::array<bool, 8> m_outage{};
    // The outage's event is written.
    std::array<bool, 8> m_reported{};
    std::array<LineStatus, 8> m_shown{};
};
