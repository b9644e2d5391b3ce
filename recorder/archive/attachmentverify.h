#pragma once

#include "recorder/archive/archivepaths.h"
#include "shared/databasekey.h"

#include <QDate>
#include <QString>
#include <functional>

// Checks the stored recordings of a range of days against the SHA-256 kept with each of them:
// every row of every line's attachment archive of every day, read-only (nothing is written,
// not even the hash of a row that has none). Each row is read on its own, so that a damaged
// one is named and the others are still checked; the recordings that the day's call archive
// gives to a line and that its archive does not hold readably are named too.
namespace AttachmentVerify {

// One attachment that did not pass, or an archive that could not be read.
struct Finding
{
    enum class Kind
    {
        Mismatch,   // the audio's hash is not the one stored
        Unreadable, // the archive could not be read (`detail` says why)
        // A recording whose audio could not be read: its row is damaged, or it is missing
        // from an archive that is damaged or gone, while the day's call archive names it
        // (`recordingId`, `detail` says which).
        RecordingUnreadable,
    };
    Kind kind = Kind::Mismatch;
    QDate day;
    QString archive; // the archive file
    QString recordingId;
    QString stored;
    QString computed;
    QString detail;
};

struct Summary
{
    int days = 0;
    int archives = 0;
    int checked = 0; // rows whose audio was compared with a stored hash
    int mismatched = 0;
    int withoutHash = 0; // rows archived before the hashes existed, not read since
    int unreadable = 0;  // archives that could not be read
    int unreadableRecordings = 0;
    // Damaged rows whose recording id itself could not be read (the call archive names those
    // it knows, as RecordingUnreadable).
    int unnamedRows = 0;
};

// Checks the days from `from` to `to` (both included); `report` gets every finding as it is
// made.
Summary verify(const ArchivePaths& paths, const DatabaseKey& key, const QDate& from,
               const QDate& to, const std::function<void(const Finding&)>& report);

} // namespace AttachmentVerify
