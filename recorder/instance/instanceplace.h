#pragma once

#include <QString>

// Where the single-instance guard of one program folder keeps its endpoints and its entry: a
// folder of the user's own, private to them (mode 0700, owned by them, not a link), so that only
// the same user can reach an endpoint or change an entry. The folder is
// "$XDG_RUNTIME_DIR/calvetra/", or "/tmp/calvetra-<uid>/" without a usable runtime folder.
// `folderKey` tells the recorders of different program folders apart: each program folder has
// an entry of its own.
struct InstancePlace
{
    QString directory; // ends with "/"
    QString folderKey; // 16 hexadecimal digits of the SHA-256 of the program folder's path

    bool isValid() const { return !directory.isEmpty() && !folderKey.isEmpty(); }

    // The place of `programFolder`, its private folder created when missing. An invalid place,
    // with the reason in `error`, when the folder cannot be made or is not private.
    static InstancePlace forProgramFolder(const QString& programFolder, QString* error);
    // The same below `directory`, for tests and for a runtime folder chosen by the caller.
    static InstancePlace inDirectory(const QString& directory, const QString& programFolder,
                                     QString* error);

    // A new private folder of this process, "/tmp/calvetra-<uid>-XXXXXX" made by mkdtemp(),
    // for when the usual one is refused (planted by another user, not writable).
    static InstancePlace fresh(const QString& programFolder, QString* error);
    // The 16 hexadecimal digits of `programFolder`'s canonical path.
    static QString keyOf(const QString& programFolder);

    // The private folder to use: below $XDG_RUNTIME_DIR when it names an absolute folder, else
    // in /tmp, per user.
    static QString defaultDirectory();
};
