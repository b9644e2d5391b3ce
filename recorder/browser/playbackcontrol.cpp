#include "recorder/browser/playbackcontrol.h"

#include "recorder/archive/attachmentstore.h"
#include "recorder/audio/device/audioplayer.h"
#include "recorder/browser/playbackcaptions.h"

#include <QFile>
#include <QtDebug>
#include <algorithm>
#include <exception>

namespace {

// Runs one action; an error ends it silently, leaving a warning for the administrator.
template <typename Body> void guarded(const char* where, Body body)
{
    try {
        body();
    } catch (const std::exception& error) {
        qWarning() << "PlaybackControl:" << where << "failed:" << error.what();
    } catch (...) {
        qWarning() << "PlaybackControl:" << where << "failed";
    }
}

} // namespace

PlaybackControl::PlaybackControl(TAudioPlayer& player, AttachmentStore& store,
                                 const MessageTexts& texts, QObject* parent)
    : QObject(parent), m_player(player), m_store(store), m_texts(texts)
{
    m_player.SetOptions(m_player.Options() | TWaveOutOption::woSetVolume);
    m_player.SetVolume(kStartVolume);
    m_player.OnActivate = [this](TWaveAudioIO&) {
        playerActivated();
    };
    m_player.OnDeactivate = [this](TWaveAudioIO&) {
        playerDeactivated();
    };
    m_positionTimer.setInterval(kPositionTimerMs);
    connect(&m_positionTimer, &QTimer::timeout, this, &PlaybackControl::TMDurataTimer);
}

PlaybackControl::~PlaybackControl()
{
    m_player.OnActivate = nullptr;
    m_player.OnDeactivate = nullptr;
    guarded("closing", [this] {
        m_player.SetActive(false);
        m_player.WaitForStop();
        m_player.SetWave(nullptr);
    });
    removeTempFile();
}

void PlaybackControl::Activare(bool loggedIn)
{
    // The player stops first, so that its deactivation does not enable "Redare" after a logout.
    m_loggedIn = loggedIn;
    guarded("Activare", [this] {
        m_player.SetActive(false);
        m_player.WaitForStop();
    });
    setTransportEnabled(false);
    setEnabled(Action::Pauza, false);
    setEnabled(Action::Redare, loggedIn);
}

void PlaybackControl::Redare(const QString& c9, const QString& c12)
{
    // Not only the action: a double-click on a row's recording plays it too, also while
    // another recording plays.
    if (!m_loggedIn || c9.isEmpty())
        return;
    guarded("Redare", [&] {
        // "Stop" enables "Redare" before the device has closed: the player still looks paused
        // and active then, and resuming it would play nothing. Its close is waited for, and
        // the row's recording is loaded.
        if (m_stopping)
            m_player.WaitForStop();
        if (m_player.Paused() && m_player.Active()) {
            m_player.SetPaused(false);
            setEnabled(Action::Redare, false);
            setEnabled(Action::Pauza, true);
            return;
        }
        // A recording still loaded goes back to idle first (its file removed, its row's icon
        // restored), so that its deactivation cannot clear the next one.
        if (m_player.Active()) {
            m_player.SetActive(false);
            m_player.WaitForStop();
        }
        removeTempFile();
        m_playbackTempFile = m_store.get_file(c9, c12);
        if (m_playbackTempFile.isEmpty() || !QFile::exists(m_playbackTempFile)) {
            m_playbackTempFile.clear();
            return;
        }
        try {
            m_player.Wave().LoadFromFile(m_playbackTempFile);
        } catch (const std::exception& error) {
            qWarning() << "PlaybackControl: Redare could not load" << m_playbackTempFile << ":"
                       << error.what();
            m_player.SetWave(nullptr);
        }
        if (m_player.Wave().Length() <= 0) {
            // Nothing plays: the extracted file is of no use.
            m_player.SetWave(nullptr);
            removeTempFile();
            return;
        }
        m_loadedRecordingId = c9;
        if (!m_player.Active())
            m_player.SetActive(true);
        m_player.WaitForStart();
        if (!m_player.Active()) {
            // The device did not open (its error path has run): nothing plays.
            m_loadedRecordingId.clear();
            m_player.SetWave(nullptr);
            removeTempFile();
            return;
        }
        m_player.SetPaused(false);
        setEnabled(Action::Redare, false);
        setEnabled(Action::Pauza, true);
        setPlayingRecordingId(c9);
        Q_EMIT playbackStarted(c9, c12);
    });
}

void PlaybackControl::Redare(const CallRecordRow& row)
{
    // Set before playing: playbackStarted is emitted inside.
    if (!(m_player.Paused() && m_player.Active() && !m_stopping))
        m_row = row;
    Redare(row.c9, row.c12);
}

bool PlaybackControl::RedareWave(const TWaveStreamAdapter& wave)
{
    if (!m_loggedIn || wave.Length() <= 0)
        return false;
    bool playing = false;
    guarded("RedareWave", [&] {
        if (m_stopping || m_player.Active()) {
            m_player.SetActive(false);
            m_player.WaitForStop();
        }
        removeTempFile();
        m_row.reset();
        m_loadedRecordingId.clear();
        setPlayingRecordingId({});
        m_player.SetWave(&wave);
        m_player.SetActive(true);
        m_player.WaitForStart();
        if (!m_player.Active()) {
            m_player.SetWave(nullptr);
            return;
        }
        m_player.SetPaused(false);
        setEnabled(Action::Redare, false);
        setEnabled(Action::Pauza, true);
        playing = true;
    });
    return playing;
}

std::optional<CallRecordRow> PlaybackControl::playingRow() const
{
    if (m_row && !m_playingRecordingId.isEmpty() && m_row->c9 == m_playingRecordingId)
        return m_row;
    return std::nullopt;
}

void PlaybackControl::Pauza()
{
    if (!enabled(Action::Pauza))
        return;
    guarded("Pauza", [this] {
        if (!m_player.Active())
            return;
        m_player.SetPaused(true);
        setEnabled(Action::Redare, true);
        setEnabled(Action::Pauza, false);
    });
}

void PlaybackControl::Stop()
{
    if (!enabled(Action::Stop))
        return;
    guarded("Stop", [this] {
        if (!m_player.Active())
            return;
        m_stopping = true;
        m_player.SetActive(false);
        // The deactivation does the rest when the device has closed.
        setEnabled(Action::Redare, m_loggedIn);
        setEnabled(Action::Stop, false);
    });
}

void PlaybackControl::Inainte()
{
    if (!enabled(Action::Inainte))
        return;
    guarded("Inainte", [this] {
        if (forwardCanStep()) {
            m_player.SetPosition(m_player.Position() + kSeekStepMs);
            updatePositionCaption();
        }
    });
}

void PlaybackControl::Inapoi()
{
    if (!enabled(Action::Inapoi))
        return;
    guarded("Inapoi", [this] {
        const qint64 position = m_player.Position();
        if (position > kSeekMarginMs) {
            m_player.SetPosition(position - kSeekStepMs);
            updatePositionCaption();
        }
    });
}

void PlaybackControl::LaInceput()
{
    if (!enabled(Action::LaInceput))
        return;
    guarded("LaInceput", [this] {
        m_player.SetPosition(0);
        updatePositionCaption();
    });
}

void PlaybackControl::LaSfarsit()
{
    if (!enabled(Action::LaSfarsit))
        return;
    guarded("LaSfarsit", [this] {
        m_player.SetPosition(m_player.Wave().Length() - kSeekStepMs);
        updatePositionCaption();
    });
}

void PlaybackControl::VolumPlus()
{
    if (!enabled(Action::VolumPlus))
        return;
    guarded("VolumPlus", [this] {
        const int volume = m_player.Volume();
        m_player.SetVolume(quint16(volume >= 100 - kVolumeStep ? 100 : volume + kVolumeStep));
        updateCaptions();
        Q_EMIT volumeChosen(m_player.Volume());
    });
}

void PlaybackControl::VolumMinus()
{
    if (!enabled(Action::VolumMinus))
        return;
    guarded("VolumMinus", [this] {
        const int volume = m_player.Volume();
        m_player.SetVolume(quint16(volume <= kVolumeStep ? 0 : volume - kVolumeStep));
        updateCaptions();
        Q_EMIT volumeChosen(m_player.Volume());
    });
}

bool PlaybackControl::seekTo(qint64 ms)
{
    if (!enabled(Action::Stop))
        return false;
    bool moved = false;
    guarded("seekTo", [&] {
        const qint64 length = m_player.Wave().Length();
        if (!m_player.Active() || length <= 0)
            return;
        m_player.SetPosition(std::clamp<qint64>(ms, 0, length - 1));
        updatePositionCaption();
        moved = true;
    });
    return moved;
}

void PlaybackControl::SetVolume(int percent)
{
    guarded("SetVolume", [&] {
        m_player.SetVolume(quint16(std::clamp(percent, 0, 100)));
        if (m_player.Active())
            updateCaptions();
    });
}

void PlaybackControl::TMDurataTimer()
{
    guarded("TMDurataTimer", [this] { updateCaptions(); });
}

PlaybackControl::State PlaybackControl::state() const
{
    if (!m_player.Active())
        return State::Idle;
    return m_player.Paused() ? State::Paused : State::Playing;
}

void PlaybackControl::setEnabled(Action action, bool on)
{
    if (m_enabled[index(action)] == on)
        return;
    m_enabled[index(action)] = on;
    Q_EMIT actionsChanged();
}

void PlaybackControl::setTransportEnabled(bool on)
{
    for (const Action action : {Action::Stop, Action::Inainte, Action::Inapoi, Action::LaInceput,
                                Action::LaSfarsit, Action::VolumPlus, Action::VolumMinus})
        setEnabled(action, on);
}

void PlaybackControl::setCaptions(const QString& position, const QString& volume)
{
    if (position == m_positionCaption && volume == m_volumeCaption)
        return;
    m_positionCaption = position;
    m_volumeCaption = volume;
    Q_EMIT captionsChanged();
}

void PlaybackControl::setPlayingRecordingId(const QString& id)
{
    if (id == m_playingRecordingId)
        return;
    m_playingRecordingId = id;
    Q_EMIT playingRecordingChanged(m_playingRecordingId);
}

void PlaybackControl::updatePositionCaption()
{
    setCaptions(playbackPositionCaption(m_texts, m_player.Position(), m_player.Wave().Length()),
                m_volumeCaption);
    updateForwardEnabled();
}

void PlaybackControl::updateCaptions()
{
    setCaptions(playbackPositionCaption(m_texts, m_player.Position(), m_player.Wave().Length()),
                playbackVolumeCaption(m_texts, m_player.Volume()));
    updateForwardEnabled();
}

bool PlaybackControl::forwardCanStep() const
{
    // Unsigned, as the position and length of the device are: below 10 s of length the limit
    // wraps and the step is always taken.
    return quint64(m_player.Position()) < quint64(m_player.Wave().Length() - kSeekMarginMs);
}

void PlaybackControl::updateForwardEnabled()
{
    // "Înainte" is enabled only where it steps: not in the last 10 s.
    if (m_player.Active() && m_enabled[index(Action::Stop)])
        setEnabled(Action::Inainte, forwardCanStep());
}

void PlaybackControl::removeTempFile()
{
    if (m_playbackTempFile.isEmpty())
        return;
    if (QFile::exists(m_playbackTempFile) && !QFile::remove(m_playbackTempFile))
        qWarning() << "PlaybackControl: could not remove" << m_playbackTempFile
                   << "(removed at the next start)";
    m_playbackTempFile.clear();
}

void PlaybackControl::playerActivated()
{
    setEnabled(Action::Redare, false);
    setTransportEnabled(true);
    setEnabled(Action::Pauza, true);
    updateCaptions();
    m_positionTimer.start();
}

void PlaybackControl::playerDeactivated()
{
    m_stopping = false;
    guarded("deactivation", [this] {
        m_player.WaitForStop();
        m_player.SetWave(nullptr);
        m_player.SetPaused(false);
    });
    setEnabled(Action::Redare, m_loggedIn);
    setTransportEnabled(false);
    setEnabled(Action::Pauza, false);
    setCaptions(QString(), QString());
    m_positionTimer.stop();
    removeTempFile();
    m_loadedRecordingId.clear();
    setPlayingRecordingId(QString());
}
