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
    // Anything of the entry's name is present (a file, a link, a folder).
    bool exists() const;
    // The entry is in place: a regular file (not a link) whose Exec line starts the launcher
    // of the program folder, with or without further arguments.
    bool startsLauncher() const;
    // On: writes the entry unless startsLauncher() already holds; a file of another content
    // and a link (also a dangling one) are replaced, a folder is left and refused. Off: removes
    // what is present, except a folder. False, with a warning, when that failed; nothing else
    // is touched.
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
