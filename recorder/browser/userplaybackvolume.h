#pragma once

#include <QObject>
#include <QString>

class PlaybackControl;
class SettingsStore;

// The playback volume of each user, kept in the settings store across sessions under
// "Playback volume " and the user's login name. A login sets the player to the user's own
// volume (50, the player's start volume, until the user has chosen one); each "Volum +" and
// "Volum -" of a logged-in user stores the volume chosen; a logout goes back to 50.
class UserPlaybackVolume : public QObject
{
    Q_OBJECT

public:
    UserPlaybackVolume(SettingsStore& settings, PlaybackControl& control,
                       QObject* parent = nullptr);

    static QString settingName(const QString& user);

    // `user` logged in (empty: nobody is logged in any more).
    void userChanged(const QString& user);
    // The stored volume of `user`, limited to 0 ... 100; 50 when none is stored.
    int volumeOf(const QString& user) const;

private:
    void volumeChosen(int percent);

    SettingsStore& m_settings;
    PlaybackControl& m_control;
    QString m_user;
};
