#pragma once

#include <QString>

// The entry that has the desktop session start the launcher "Start" at log-on: the file
// "Start Calvetra.desktop" in the XDG autostart folder. Only that one file is ever written or
// removed.
class AutostartEntry
{
public:
    static const QString kFileName;

    // `folder`: the autostart folder; `programFolder`: the folder that holds the launcher.
    AutostartEntry(QString folder, QString programFolder);

    // "$XDG_CONFIG_HOME/autostart/", or "~/.config/autostart/" when the variable is unset,
    // empty or not an absolute path (which the XDG base directory rules say to ignore).
    static QString defaultFolder();

    QString filePath() const;
    // A file (or link) of the entry's name is present.
    bool exists() const;
    // On: writes the entry when none is present; a present one is left as it is. Off: removes
    // it when present. False, with a warning, when that failed; nothing else is touched.
    bool apply(bool on) const;

    // The whole desktop entry that starts `launcherPath`.
    static QString desktopEntry(const QString& launcherPath);
    // `path` as one argument of an Exec key: quoted, with the quoting and string escapes of the
    // desktop entry rules and "%" doubled.
    static QString execArgument(const QString& path);

private:
    QString m_folder;
    QString m_programFolder;
};
