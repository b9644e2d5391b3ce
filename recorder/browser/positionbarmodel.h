#pragma once

#include "recorder/browser/playbackwaveform.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

class PlaybackControl;
class TAudioPlayer;

// The position bar under the call list without its widget: shown while the main window's
// player has a recording loaded (playing or paused), whatever started it; the position
// followed ten times a second; the recording's waveform; and the seeks of a click, a drag and
// the keys. The widget draws what this says and hands it its mouse and keys.
class PositionBarModel : public QObject
{
    Q_OBJECT

public:
    static constexpr int kTickMs = 100;
    // Left and Right, as "Înapoi" and "Înainte"; Page Up and Page Down.
    static constexpr qint64 kKeyStepMs = 5000;
    static constexpr qint64 kPageStepMs = 30000;

    // The tick runs from here on; it costs a look at the player while nothing plays.
    PositionBarModel(PlaybackControl& control, TAudioPlayer& player, QObject* parent = nullptr);

    // The tick: whether a recording is loaded, its position and length, and the waveform of a
    // newly loaded wave started. changed follows when any of it moved.
    void TMPositionBarTimer();

    bool shown() const { return m_shown; }
    qint64 positionMs() const { return m_positionMs; }
    qint64 lengthMs() const { return m_lengthMs; }
    const PlaybackWaveform& waveform() const { return m_waveform; }
    // The position as the accessible value of the bar: "00:01:05 / 00:05:00"; empty while
    // nothing is loaded.
    QString valueText() const;

    // The position under pixel column `x` of a bar `width` columns wide: column 0 is the
    // start, the last column the end; outside the bar, its nearest end.
    static qint64 positionAtX(int x, int width, qint64 lengthMs);
    // The column of `positionMs` on a bar `width` columns wide (0 ... width - 1).
    static int xOfPosition(qint64 positionMs, int width, qint64 lengthMs);
    // The position a key moves to from `positionMs`: Left and Right 5 s, Page Up and Page
    // Down 30 s, Home the start, End 5 s before the end ("La sfârşit"), limited to the
    // recording; nullopt for any other key.
    static std::optional<qint64> positionAfterKey(int qtKey, qint64 positionMs, qint64 lengthMs);

    // A click at, or a drag to, column `x` of a bar `width` wide.
    bool seekToX(int x, int width);
    // A key while the bar has the focus; false for a key that is not the bar's (it goes on
    // to the window).
    bool seekByKey(int qtKey);

Q_SIGNALS:
    void changed();

private:
    bool seekTo(qint64 ms);

    PlaybackControl& m_control;
    TAudioPlayer& m_player;
    PlaybackWaveform m_waveform;
    QTimer m_timer;
    bool m_shown = false;
    qint64 m_positionMs = 0;
    qint64 m_lengthMs = 0;
};
