#pragma once

#include "recorder/archive/callrecordrow.h"
#include "recorder/base/messagetexts.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <optional>

class AttachmentStore;
class TAudioPlayer;
class TWaveStreamAdapter;

// The playback of the call list, without its display: the main window's player plays the
// recording of a row, taken out of its day archive into a temporary WAV file, and the nine
// playback actions are enabled as the player's state says. The window binds its actions to
// these methods, shows `enabled()`, the captions and the playing row, and repaints on the
// signals.
//
// At most one temporary file exists, the one loaded in the player; it is removed when the
// player returns to idle and before the next extraction.
class PlaybackControl : public QObject
{
    Q_OBJECT

public:
    enum class Action
    {
        Redare, // play, or resume a paused recording
        Pauza,  // pause
        Stop,
        Inainte,   // forward 5 s
        Inapoi,    // back 5 s
        LaInceput, // to the start
        LaSfarsit, // to 5 s before the end
        VolumPlus,
        VolumMinus,
    };
    static constexpr int kActionCount = 9;
    static constexpr int kPositionTimerMs = 1000;
    static constexpr int kSeekStepMs = 5000;
    static constexpr int kSeekMarginMs = 10000;
    static constexpr int kVolumeStep = 10;
    static constexpr int kStartVolume = 50;

    enum class State
    {
        Idle,
        Playing,
        Paused,
    };

    // Takes over the player's activate and deactivate events, sets its volume option and a
    // volume of 50. Every action starts disabled until `Activare` says who is logged in.
    PlaybackControl(TAudioPlayer& player, AttachmentStore& store, const MessageTexts& texts,
                    QObject* parent = nullptr);
    // Stops the player, removes the temporary file and gives the player's events back.
    ~PlaybackControl() override;

    // A login (true) or logout (false): the player is stopped and has stopped, then "Redare"
    // is enabled for a logged-in user and the other eight actions are disabled.
    void Activare(bool loggedIn);

    // "Redare", or a double-click on a row's recording, for the row whose recording id is `c9`
    // and line identifier `c12`; only while a user is logged in. A paused recording is resumed
    // whatever the row; a recording still playing is stopped first and this row's plays.
    // A row without recording, a recording not found, a file that does not load or an empty
    // wave: nothing plays and the actions stay as they were.
    void Redare(const QString& c9, const QString& c12);
    // The same for a row of the call list, which playingRow() then gives.
    void Redare(const CallRecordRow& row);
    // Plays `wave` from memory (the instant recall of a line), with the same transport as a
    // recording of the list: whatever is loaded stops first and its temporary file goes; no
    // row plays. Only while a user is logged in. False when nothing plays (an empty wave, a
    // device that does not open).
    bool RedareWave(const TWaveStreamAdapter& wave);
    // The row given to Redare last, when its recording is the one loaded.
    std::optional<CallRecordRow> playingRow() const;
    void Pauza();
    void Stop();
    // Forward 5 s while the position is below the length minus 10 s (compared unsigned, so a
    // recording shorter than 10 s always steps). Disabled where it would not step, as the
    // position moves.
    void Inainte();
    // Back 5 s when the position is above 10 s.
    void Inapoi();
    void LaInceput();
    void LaSfarsit();
    // +10 up to 100, -10 down to 0; volumeChosen follows.
    void VolumPlus();
    void VolumMinus();
    // Seek to `ms` of the recording loaded (the position bar), limited to 0 ... its length less
    // 1 ms, so that a click at the very end does not end the playback; only while a recording
    // is loaded. False when nothing moved.
    bool seekTo(qint64 ms);
    // The volume a user had chosen, at login (0 ... 100; outside is limited to it).
    void SetVolume(int percent);

    // The position timer's tick: both captions from the player.
    void TMDurataTimer();
    bool positionTimerActive() const { return m_positionTimer.isActive(); }

    bool enabled(Action action) const { return m_enabled[index(action)]; }
    State state() const;
    // The recording id (C9) loaded in the player, empty when none.
    const QString& PlayingRecordingId() const { return m_playingRecordingId; }
    // The recording id of the wave in the player from its load on (PlayingRecordingId is set
    // only once the device has started); empty when none, or for a wave loaded elsewhere.
    const QString& loadedRecordingId() const { return m_loadedRecordingId; }
    // The temporary file loaded in the player, empty when none.
    const QString& PlaybackTempFile() const { return m_playbackTempFile; }
    // Empty while the player is idle.
    const QString& positionCaption() const { return m_positionCaption; }
    const QString& volumeCaption() const { return m_volumeCaption; }

Q_SIGNALS:
    // The enabled state of one or more actions changed.
    void actionsChanged();
    // The captions changed (both may be empty).
    void captionsChanged();
    // The playing row changed: the call list repaints its icons.
    void playingRecordingChanged(const QString& recordingId);
    // A recording was loaded and started playing (not a resume after "Pauză").
    void playbackStarted(const QString& recordingId, const QString& line);
    // "Volum +" or "Volum -" set the volume to `percent`.
    void volumeChosen(int percent);

private:
    static size_t index(Action action) { return static_cast<size_t>(action); }
    void setEnabled(Action action, bool on);
    void setTransportEnabled(bool on);
    void setCaptions(const QString& position, const QString& volume);
    void setPlayingRecordingId(const QString& id);
    void updatePositionCaption();
    void updateCaptions();
    bool forwardCanStep() const;
    void updateForwardEnabled();
    void removeTempFile();
    void playerActivated();
    void playerDeactivated();

    TAudioPlayer& m_player;
    AttachmentStore& m_store;
    const MessageTexts& m_texts;
    QTimer m_positionTimer;
    std::array<bool, kActionCount> m_enabled{};
    bool m_loggedIn = false;
    // "Stop" asked the player to close, and its deactivation has not run yet.
    bool m_stopping = false;
    QString m_playingRecordingId;
    QString m_loadedRecordingId;
    std::optional<CallRecordRow> m_row;
    QString m_playbackTempFile;
    QString m_positionCaption;
    QString m_volumeCaption;
};
