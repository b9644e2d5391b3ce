#pragma once

#include "recorder/archive/archivepaths.h"
#include "shared/databasekey.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class Database;

// The hashes of a recording read: the one of its bytes as they were read, and the one stored
// with its row (nullopt when the table or the row has none).
struct AudioHashes
{
    QString computed;
    std::optional<QString> stored;
};

// Reads the audio of recordings out of their day attachment archives on a connection of its
// own, keeping the archives it read from open (up to a few, the one used longest ago closed
// first), so that consecutive recordings of one day and line cost one opening. The blob is
// read straight into the result, without passing through a copy of SQLite's own. Used by one
// thread at a time; the archives are closed when it is destroyed. A reader never creates or
// changes a file.
class AttachmentReader
{
public:
    // `openArchives` (at least 1): how many day archives stay open at once.
    AttachmentReader(ArchivePaths paths, DatabaseKey key, QString connectionName, int openArchives);
    ~AttachmentReader();
    AttachmentReader(const AttachmentReader&) = delete;
    AttachmentReader& operator=(const AttachmentReader&) = delete;

    // The recording's audio (empty for a row stored without audio), or nullopt when IDr is
    // empty or names no day, or the archive file, its table or the row does not exist.
    // Database failures are thrown (DatabaseError); the archive they concern is closed first.
    // With `hashes`, the audio is hashed while it is read, a piece at a time, each piece just
    // after it arrived.
    std::optional<QByteArray> read(const QString& IDr, const QString& IDm,
                                   AudioHashes* hashes = nullptr);

    // How many day archives are open now.
    int openArchives() const { return int(m_open.size()); }

private:
    struct OpenArchive
    {
        QString file;
        std::unique_ptr<Database> connection;
        // The table has the hash column.
        bool hashed = false;
    };

    // The open archive `file`, opened when needed; nullptr when the file or `table` does not
    // exist.
    OpenArchive* connectionFor(const QString& file, const QString& table);
    void closeArchive(const QString& file);

    ArchivePaths m_paths;
    DatabaseKey m_key;
    QString m_connectionName;
    int m_limit;
    // The archive used last first.
    std::vector<OpenArchive> m_open;
};
