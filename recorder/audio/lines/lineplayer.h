#pragma once

#include "recorder/audio/device/audioplayer.h"
#include "recorder/base/messagetexts.h"

#include <QObject>
#include <QString>
#include <array>

class Clock;
class LineRecorder;
class TWave;
struct RunningConfig;

// The player of one line in the lines window, with what the window shows of the line: its
// caption, its level meter, the position and volume texts and which of the ten player buttons
// are enabled. It plays the line's last recording or, on a continuous line, a copy of the
// segment being assembled; seeks, changes the volume and exports the audio as a WAV file.
//
// The buttons follow the line and its player: none on an inactive line; play and save while
// the player is idle; all but play while it plays.
class LinePlayer : public QObject
{
    Q_OBJECT

public:
    // The ten buttons by position.
    enum class Button
    {
        Redare = 1,
        Pauza,
        LaInceput,
        Inapoi,
        Inainte,
        LaSfarsit,
        Stop,
        Salveaza,
        VolumPlus,
        VolumMinus,
    };
    static constexpr int kButtonCount = 10;
    static constexpr int kStartVolume = 50;
    static constexpr int kVolumeStep = 10;
    static constexpr qint64 kSeekStepMs = 5000;
    static constexpr qint64 kSeekMarginMs = 10000;
    // The entries of the message texts this window shows.
    static constexpr int kPausedHintText = 29;
    static constexpr int kPlayingHintText = 30;
    static constexpr int kLineWordText = 31;
    static constexpr int kInactiveText = 32;

    LinePlayer(int line, LineRecorder& recorder, const RunningConfig& config,
               const MessageTexts& texts, const Clock& clock, QObject* parent = nullptr);
    ~LinePlayer() override;

    int line() const { return m_line; }
    // The stored name of the line's capture device (empty when none is chosen).
    QString deviceName() const;
    TAudioPlayer& Play() { return m_player; }
    const TAudioPlayer& Play() const { return m_player; }

    // Shows the line as recording (true) or not; the player stops when the line is switched
    // off, and a player that plays keeps its buttons when the line stays on.
    void ActivareLinia(bool active);
    bool lineActive() const { return m_lineActive; }

    // The level step's level: the meter.
    void Volum(int level);
    int segmentsLit() const { return m_segmentsLit; }
    // The caption from the line's run time and, on a continuous line, its segment length. An
    // inactive line keeps the caption that says so.
    void refreshCaption();
    // The caption and the pause hint in the message texts as they are now (a language
    // change): a line switched off says so in the new words.
    void retranslate();
    const QString& caption() const { return m_caption; }

    bool enabled(Button button) const;
    // The pause button's hint while the player is open; null until it first opens.
    const QString& pauseHint() const { return m_pauseHint; }
    // Position and length while playing ("LbDur"); volume ("LbVol").
    const QString& durationText() const { return m_durationText; }
    const QString& volumeText() const { return m_volumeText; }

    // Button actions. All but play and save do nothing unless the player is open.
    void Redare();
    void Pauza();
    void LaInceput();
    void Inapoi();
    void Inainte();
    void LaSfarsit();
    void Stop();
    void VolumPlus();
    void VolumMinus();
    // Save: only for a player that holds audio, on a line that records.
    bool canExport() const;
    QString proposedExportName() const;
    // Writes the player's wave to `path`; false (with a warning) when nothing was written.
    bool exportWave(const QString& path);

Q_SIGNALS:
    // Something the window shows of the line changed.
    void changed();

private:
    bool lineRecords() const;
    bool continuous() const;
    void segmentClosed(const TWave& recording);
    void playerActivated();
    void playerDeactivated();
    void playerLevel();
    void seek(qint64 ms);
    void setVolume(int percent);
    void blankPlayerTexts();
    void updateDurationText();

    int m_line;
    LineRecorder& m_recorder;
    const RunningConfig& m_config;
    const MessageTexts& m_texts;
    const Clock& m_clock;
    TAudioPlayer m_player;
    bool m_lineActive = false;
    bool m_playerOpen = false;
    int m_segmentsLit = 0;
    QString m_caption;
    QString m_pauseHint;
    QString m_durationText;
    QString m_volumeText;
};
