#pragma once

#include <QByteArray>
#include <QString>

// A file of the drop folder as the ingestion reads it. The drop folder is where other programs
// (and, on a badly kept machine, other people) can place files, so a name is never trusted
// to be what it says: it is opened without following a symbolic link and without waiting on a
// FIFO, and only a regular file is read, checked on the open descriptor itself.
struct HandOffFile
{
    enum class State
    {
        Read,       // a regular file, read whole into `bytes`
        Missing,    // no entry of that name
        NotAFile,   // a symbolic link, a FIFO, a folder, a socket or a device
        TooLarge,   // a regular file past the bound given
        CannotRead, // open or read failed (permissions, I/O), or the file grew while read
    };
    // What a NotAFile entry is.
    enum class Kind
    {
        Link,
        Folder,
        Other, // a FIFO, a socket, a device
    };
    State state = State::Missing;
    Kind kind = Kind::Other;
    QByteArray bytes;
    // For CannotRead: the system's reason.
    QString what;

    // Reads `path`, at most `maxBytes` of it.
    static HandOffFile read(const QString& path, qint64 maxBytes);
    // Whether `path` names an entry of any kind, a link that leads nowhere included.
    static bool exists(const QString& path);
};
