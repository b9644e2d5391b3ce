#include "recorder/browser/userplaybackvolume.h"

#include "recorder/browser/playbackcontrol.h"
#include "shared/settingsstore.h"

#include <QtDebug>
#include <algorithm>

UserPlaybackVolume::UserPlaybackVolume(SettingsStore& settings, PlaybackControl& control,
                                       QObject* parent)
    : QObject(parent), m_settings(settings), m_control(control)
{
    connect(&m_control, &PlaybackControl::volumeChosen, this, &UserPlaybackVolume::volumeChosen);
}

QString UserPlaybackVolume::settingName(const QString& user)
{
    return QStringLiteral("Playback volume ") + user;
}

void UserPlaybackVolume::userChanged(const QString& user)
{
    m_user = user;
    m_control.SetVolume(user.isEmpty() ? PlaybackControl::kStartVolume : volumeOf(user));
}

int UserPlaybackVolume::volumeOf(const QString& user) const
{
    // A value edited by hand outside 0 ... 100 plays at the nearest volume there is.
    return std::clamp(m_settings.GetParam_Integer(settingName(user), PlaybackControl::kStartVolume),
                      0, 100);
}

void UserPlaybackVolume::volumeChosen(int percent)
{
    if (m_user.isEmpty())
        return;
    // A failed write has left its warning; the volume still applies for this session.
    if (!m_settings.SetParam_Integer(settingName(m_user), percent))
        qWarning() << "UserPlaybackVolume: the volume of" << m_user << "was not stored";
}
