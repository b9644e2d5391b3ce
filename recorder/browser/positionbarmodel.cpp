#include "recorder/browser/positionbarmodel.h"

#include "recorder/audio/device/audioplayer.h"
#include "recorder/browser/playbackcontrol.h"
#include "shared/durationtext.h"
#include "shared/guarded.h"

#include <algorithm>

PositionBarModel::PositionBarModel(PlaybackControl& control, TAudioPlayer& player, QObject* parent)
    : QObject(parent), m_control(control), m_player(player)
{
    connect(&m_waveform, &PlaybackWaveform::peaksReady, this, &PositionBarModel::changed);
    // A recording started or stopped is shown at once, not at the next tick.
    connect(&m_control, &PlaybackControl::actionsChanged, this,
            &PositionBarModel::TMPositionBarTimer);
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &PositionBarModel::TMPositionBarTimer);
    m_timer.start();
}

void PositionBarModel::TMPositionBarTimer()
{
    guarded("the position bar's tick", [this] {
        const bool shown = m_player.Active() && m_player.Wave().Length() > 0;
        const qint64 position = shown ? m_player.Position() : 0;
        const qint64 length = shown ? m_player.Wave().Length() : 0;
        if (shown)
            m_waveform.show(m_control.loadedRecordingId(), m_player.Wave());
        else if (m_shown)
            m_waveform.release();
        if (shown == m_shown && position == m_positionMs && length == m_lengthMs)
            return;
        m_shown = shown;
        m_positionMs = std::clamp<qint64>(position, 0, length);
        m_lengthMs = length;
        Q_EMIT changed();
    });
}

QString PositionBarModel::valueText() const
{
    if (!m_shown)
        return QString();
    return Calculeazadurata(m_positionMs) + QStringLiteral(" / ") + Calculeazadurata(m_lengthMs);
}

qint64 PositionBarModel::positionAtX(int x, int width, qint64 lengthMs)
{
    if (width <= 1 || lengthMs <= 0)
        return 0;
    const int column = std::clamp(x, 0, width - 1);
    // Rounded to the nearest millisecond, so that x -> position -> x comes back.
    return (qint64(column) * lengthMs + (width - 1) / 2) / (width - 1);
}

int PositionBarModel::xOfPosition(qint64 positionMs, int width, qint64 lengthMs)
{
    if (width <= 1 || lengthMs <= 0)
        return 0;
    const qint64 position = std::clamp<qint64>(positionMs, 0, lengthMs);
    return int((position * (width - 1) + lengthMs / 2) / lengthMs);
}

std::optional<qint64> PositionBarModel::positionAfterKey(int qtKey, qint64 positionMs,
                                                         qint64 lengthMs)
{
    qint64 target = 0;
    switch (qtKey) {
    case Qt::Key_Left:
        target = positionMs - kKeyStepMs;
        break;
    case Qt::Key_Right:
        target = positionMs + kKeyStepMs;
        break;
    case Qt::Key_PageUp:
        target = positionMs - kPageStepMs;
        break;
    case Qt::Key_PageDown:
        target = positionMs + kPageStepMs;
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = lengthMs - PlaybackControl::kSeekStepMs;
        break;
    default:
        return std::nullopt;
    }
    return std::clamp<qint64>(target, 0, std::max<qint64>(0, lengthMs - 1));
}

bool PositionBarModel::seekToX(int x, int width)
{
    if (!m_shown)
        return false;
    return seekTo(positionAtX(x, width, m_lengthMs));
}

bool PositionBarModel::seekByKey(int qtKey)
{
    const std::optional<qint64> target = positionAfterKey(qtKey, m_positionMs, m_lengthMs);
    if (!target)
        return false;
    // The key is the bar's even when nothing is loaded: it must not move the call list.
    if (m_shown)
        seekTo(*target);
    return true;
}

bool PositionBarModel::seekTo(qint64 ms)
{
    if (!m_control.seekTo(ms))
        return false;
    TMPositionBarTimer();
    return true;
}
