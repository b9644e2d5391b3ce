#pragma once

#include "recorder/archive/callrecordrow.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <vector>

class ArchivePaths;
class DatabaseRepair;
struct DatabaseConnections;
struct RunningConfig;

// The one writer of call-record rows: the live table "Records" on the main connection and the
// day call archives through "CalvetraLog1". A write to "Records" that fails is traced and
// passed over (the live table is only a window on the archive); a write to a day archive that
// fails throws, because that is where the row is kept. After the writes of one call or
// recording, finish() trims "Records" when a write left it past its threshold.
//
// Every text column is kept within its declared size: rows are cut before they are written,
// and an update is followed, in its transaction, by cutting whatever it made too long.
class CallRecordWriter : public QObject
{
    Q_OBJECT

public:
    // What a put does with a row of the same CNP already stored.
    enum class Existing
    {
        Replace, // the row is written over it
        Keep,    // the stored row stays as it is (with what was merged into it since)
    };

    CallRecordWriter(DatabaseConnections& connections, const ArchivePaths& paths,
                     DatabaseRepair& repair, const RunningConfig& config,
                     QObject* parent = nullptr);

    // Writes the row of `row.cnp` in "Records"; false when it could not be written.
    bool putLive(const CallRecordRow& row, Existing existing = Existing::Replace);
    // Writes the row of `row.cnp` in the day call archive of `day`, creating the file and its
    // table when missing.
    void putInDayArchive(const QDate& day, const CallRecordRow& row,
                         Existing existing = Existing::Replace);

    // The rows of "Records" whose CNP is `cnp` or whose C9 is `recordingId` (an empty text
    // matches nothing). Throws when "Records" cannot be read.
    std::vector<CallRecordRow> liveRowsOf(const QString& cnp, const QString& recordingId);
    // The same in the day call archive of `day`; none when its file or table does not exist.
    // Throws when the archive cannot be read.
    std::vector<CallRecordRow> dayArchiveRowsOf(const QDate& day, const QString& cnp,
                                                const QString& recordingId);

    // `row` with every text column cut to its declared size.
    static CallRecordRow bounded(const CallRecordRow& row);

    // Runs "UPDATE "Records" <assignments>" (assignments with their WHERE clause, bound
    // `params`) in one transaction; the number of rows changed, 0 when it failed.
    int updateLive(const QString& assignments, const QVariantList& params);
    // The same update on the day call archive of `day` when its file and table exist (a day
    // archive is not created for an update), once for each list of `paramRows`, all in one
    // transaction; the number of rows changed.
    int updateDayArchive(const QDate& day, const QString& assignments,
                         const std::vector<QVariantList>& paramRows);

    // Ends the writes of one item: trims "Records" when a write left it past the threshold, and
    // closes the day archive connection.
    void finish();

Q_SIGNALS:
    // "Records" changed (the call list refreshes while it shows the live view).
    void recordsChanged();

private:
    void liveChanged();

    DatabaseConnections& m_connections;
    const ArchivePaths& m_paths;
    DatabaseRepair& m_repair;
    const RunningConfig& m_config;
    bool m_trimNeeded = false;
};
