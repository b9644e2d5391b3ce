#include "recorder/audio/lines/lineplayer.h"

#include "recorder/audio/lines/linelook.h"
#include "recorder/audio/lines/linerecorder.h"
#include "recorder/base/linetype.h"
#include "recorder/base/runningconfig.h"
#include "shared/clock.h"
#include "shared/durationtext.h"
#include "shared/guarded.h"

#include <algorithm>

namespace {
const QString kBlankText = QStringLiteral("  ");
} // namespace

LinePlayer::LinePlayer(int line, LineRecorder& recorder, const RunningConfig& config,
                       const MessageTexts& texts, const Clock& clock, QObject* parent)
    : QObject(parent), m_line(line), m_recorder(recorder), m_config(config), m_texts(texts),
      m_clock(clock)
{
    m_player.SetOptions(m_player.Options() | TWaveOutOption::woSetVolume);
    m_player.OnActivate = [this](TWaveAudioIO&) {
        playerActivated();
    };
    m_player.OnDeactivate = [this](TWaveAudioIO&) {
        playerDeactivated();
    };
    m_player.OnLevel = [this](TWaveAudioIO&, int) {
        playerLevel();
    };
    // A failing output device only stops the line's playback.
    m_player.OnError = [this](TWaveAudioIO& device) {
        qWarning("Line %d: the player's device failed: %s", m_line,
                 qUtf8Printable(device.LastErrorText()));
    };
    connect(&m_recorder, &LineRecorder::levelChanged, this, &LinePlayer::Volum);
    connect(&m_recorder, &LineRecorder::stateChanged, this, &LinePlayer::refreshCaption);
    connect(&m_recorder, &LineRecorder::segmentClosed, this, &LinePlayer::segmentClosed);
    m_caption = lineCaption(messageText(m_texts, kLineWordText), m_line);
}

QString LinePlayer::deviceName() const
{
    return m_config.lines.at(static_cast<size_t>(m_line - 1)).deviceName;
}

LinePlayer::~LinePlayer()
{
    m_player.OnActivate = nullptr;
    m_player.OnDeactivate = nullptr;
    m_player.OnLevel = nullptr;
}

bool LinePlayer::lineRecords() const
{
    return m_config.lines[static_cast<size_t>(m_line - 1)].active;
}

bool LinePlayer::continuous() const
{
    return LineType::of(m_config.lines[static_cast<size_t>(m_line - 1)].type).continuous;
}

void LinePlayer::ActivareLinia(bool active)
{
    m_lineActive = active;
    const QString& word = messageText(m_texts, kLineWordText);
    if (active) {
        m_caption = lineCaption(word, m_line);
        // A player that plays goes on, with its buttons and texts.
        if (!m_playerOpen)
            blankPlayerTexts();
    } else {
        m_caption = inactiveLineCaption(word, m_line, messageText(m_texts, kInactiveText));
        // Its buttons are gone, so nothing could stop it any more.
        guarded("stopping the player of a line switched off", [this] {
            if (m_player.Active())
                m_player.SetActive(false);
        });
        blankPlayerTexts();
    }
    Q_EMIT changed();
}

void LinePlayer::Volum(int level)
{
    const int lit = meterSegmentsLit(level);
    if (lit == m_segmentsLit)
        return;
    m_segmentsLit = lit;
    Q_EMIT changed();
}

void LinePlayer::retranslate()
{
    if (m_playerOpen) {
        m_pauseHint = messageText(m_texts, m_player.Paused() ? kPausedHintText : kPlayingHintText);
        Q_EMIT changed();
    }
    if (m_lineActive) {
        refreshCaption();
        return;
    }
    const QString caption = inactiveLineCaption(messageText(m_texts, kLineWordText), m_line,
                                                messageText(m_texts, kInactiveText));
    if (caption == m_caption)
        return;
    m_caption = caption;
    Q_EMIT changed();
}

void LinePlayer::refreshCaption()
{
    // The closing recorder of a line switched off still reports; the line stays shown as off.
    if (!m_lineActive)
        return;
    const LineState& state = m_recorder.state();
    const qint64 runMs = std::max<qint64>(m_clock.monotonicMs() - state.RunStartTick, 0);
    std::optional<qint64> segmentMs;
    if (continuous())
        segmentMs = m_recorder.WaveStorage().Wave().Length();
    const QString caption =
        runningLineCaption(messageText(m_texts, kLineWordText), m_line, runMs, segmentMs);
    if (caption == m_caption)
        return;
    m_caption = caption;
    Q_EMIT changed();
}

bool LinePlayer::enabled(Button button) const
{
    if (!m_lineActive)
        return false;
    if (m_playerOpen)
        return button != Button::Redare;
    return button == Button::Redare || button == Button::Salveaza;
}

void LinePlayer::segmentClosed(const TWave& recording)
{
    // A recording being listened to is not replaced; the next close that finds the player idle
    // brings it the latest.
    if (m_player.Active())
        return;
    guarded("giving the closed recording to the line's player",
            [&] { m_player.SetWave(&recording); });
}

void LinePlayer::Redare()
{
    if (!m_lineActive || m_player.Active())
        return;
    guarded("Redare", [this] {
        // The segment as it is now: it goes on growing, the copy does not.
        if (continuous())
            m_player.SetWave(&m_recorder.WaveStorage().Wave());
        if (m_player.Wave().Length() == 0)
            return;
        // A player stopped while paused would open paused again.
        m_player.SetPaused(false);
        m_player.SetPosition(0);
        m_player.SetActive(true);
    });
}

void LinePlayer::Pauza()
{
    if (!m_player.Active())
        return;
    guarded("Pauza", [this] {
        m_player.SetPaused(!m_player.Paused());
        m_pauseHint = messageText(m_texts, m_player.Paused() ? kPausedHintText : kPlayingHintText);
    });
    Q_EMIT changed();
}

void LinePlayer::seek(qint64 ms)
{
    guarded("seeking", [&] {
        m_player.SetPosition(ms);
        updateDurationText();
    });
    Q_EMIT changed();
}

void LinePlayer::LaInceput()
{
    if (m_player.Active())
        seek(1);
}

void LinePlayer::Inapoi()
{
    if (!m_player.Active())
        return;
    const qint64 position = m_player.Position();
    if (position > kSeekMarginMs)
        seek(position - kSeekStepMs);
}

void LinePlayer::Inainte()
{
    if (!m_player.Active())
        return;
    const qint64 position = m_player.Position();
    if (position + kSeekMarginMs < m_player.Wave().Length())
        seek(position + kSeekStepMs);
}

void LinePlayer::LaSfarsit()
{
    if (!m_player.Active())
        return;
    const qint64 length = m_player.Wave().Length();
    seek(length >= kSeekStepMs ? length - kSeekStepMs : 0);
}

void LinePlayer::Stop()
{
    if (!m_player.Active())
        return;
    guarded("Stop", [this] { m_player.SetActive(false); });
}

void LinePlayer::setVolume(int percent)
{
    guarded("setting the volume", [&] {
        m_player.SetVolume(quint16(std::clamp(percent, 0, 100)));
        m_volumeText = QString::number(m_player.Volume()) + QStringLiteral(" %");
    });
    Q_EMIT changed();
}

void LinePlayer::VolumPlus()
{
    if (!m_player.Active())
        return;
    const int volume = m_player.Volume();
    setVolume(volume >= 100 - kVolumeStep ? 100 : volume + kVolumeStep);
}

void LinePlayer::VolumMinus()
{
    if (!m_player.Active())
        return;
    const int volume = m_player.Volume();
    setVolume(volume <= kVolumeStep ? 0 : volume - kVolumeStep);
}

bool LinePlayer::canExport() const
{
    return m_lineActive && lineRecords() && m_player.Wave().Length() != 0;
}

QString LinePlayer::proposedExportName() const
{
    return QStringLiteral("Export Canal %1.wav").arg(m_line);
}

bool LinePlayer::exportWave(const QString& path)
{
    if (!canExport() || path.isEmpty())
        return false;
    return guarded("exporting a line's audio", [&] { m_player.Wave().SaveToFile(path); });
}

void LinePlayer::playerActivated()
{
    m_playerOpen = true;
    m_pauseHint = messageText(m_texts, kPlayingHintText);
    setVolume(kStartVolume);
    updateDurationText();
}

void LinePlayer::playerDeactivated()
{
    m_playerOpen = false;
    blankPlayerTexts();
    Q_EMIT changed();
}

void LinePlayer::playerLevel()
{
    updateDurationText();
    Q_EMIT changed();
}

void LinePlayer::blankPlayerTexts()
{
    m_durationText = kBlankText;
    m_volumeText = kBlankText;
}

void LinePlayer::updateDurationText()
{
    if (!m_playerOpen)
        return;
    m_durationText = Calculeazadurata(m_player.Position()) + QLatin1Char('/') +
                     Calculeazadurata(m_player.Wave().Length());
}
