#pragma once

#include "recorder/archive/archivepaths.h"
#include "recorder/archive/callrecordrow.h"
#include "recorder/archive/centraloutbox.h"

#include <QLatin1StringView>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

class Database;
class DatabaseRepair;
struct DatabaseConnections;
struct RunningConfig;

// The one writer of call-record rows: the live table "Records" on the main connection and the
// day call archives through "CalvetraLog1". A write to "Records" that fails is traced and
// passed over (the live table is only a window on the archive); a write to a day archive that
// fails throws, because that is where the row is kept. After the writes of one call or
// recording, finish() trims "Records" when a write left it past its threshold.
//
// Outside a batch every write commits on its own, with full synchronisation. Inside a batch
// (beginBatch ... endBatch: the call-detail lines of one pump tick) the writes of all its
// items share one transaction on each connection written, and the day archive connection
// stays open on its file; the items are numbered from 0 by beginItem(), and each item's writes
// on each connection are a savepoint, so that an item that fails undoes only its own writes.
// A batch commits when it ends, and before it moves to another day's archive; a reader of the
// day archive during a batch goes through readDayArchive() to see what the batch wrote.
//
// Every text column is kept within its declared size: rows are cut before they are written,
// the callers of an update cut its values (bounded()), and a value an update makes too long
// all the same is cut in the rows that update changed.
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
    ~CallRecordWriter() override;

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
    // Calls `read` with a connection on the day call archive of `day` that shows what this
    // writer wrote: inside a batch its own connection (another one would not see what the
    // batch has not committed yet), otherwise `reader`, closed afterwards. False, without
    // calling `read`, when the file or its table does not exist. Throws when it cannot be read.
    bool readDayArchive(const QDate& day, Database& reader,
                        const std::function<void(Database&, const QString& table)>& read);

    // `row` with every text column cut to its declared size.
    static CallRecordRow bounded(const CallRecordRow& row);
    // `text` cut to the declared size of the call-record column `column` (whole characters).
    static QString bounded(QLatin1StringView column, const QString& text);

    // Runs "UPDATE "Records" <assignments>" (assignments with their WHERE clause, bound
    // `params`) in one transaction; the number of rows changed, 0 when it failed.
    int updateLive(const QString& assignments, const QVariantList& params);
    // The same update on the day call archive of `day` when its file and table exist (a day
    // archive is not created for an update), once for each list of `paramRows`, all in one
    // transaction; the number of rows changed.
    int updateDayArchive(const QDate& day, const QString& assignments,
                         const std::vector<QVariantList>& paramRows);

    // Ends the writes of one item. Outside a batch: trims "Records" when a write left it past
    // the threshold, and closes the day archive connection. Inside a batch: keeps the item's
    // writes for the batch's commit, or with `keep` false undoes them.
    void finish(bool keep = true);

    // With an outbox (the central archive is configured), every write to a day archive first
    // leaves its reference there: outside a batch before the write, inside one before the
    // batch's day archive commits. A reference the outbox could not take is kept and offered
    // again with the next one, and the local write goes on.
    void setCentralOutbox(CentralOutbox* outbox) { m_outbox = outbox; }
    // The audio of recording `recordingId` of `day` is stored (after its row): its rows are
    // referenced in the outbox again, so that the replication sends them with the audio.
    void noteRecordingStored(const QDate& day, const QString& recordingId)
    {
        noteCentralChange({day, QStringLiteral("C9"), recordingId});
    }

    // Starts a batch; the writes up to endBatch() are committed together.
    void beginBatch();
    bool inBatch() const { return m_batch != nullptr; }
    // The next item of the batch begins (numbered from 0); nothing outside a batch. The writes
    // of an item that was not ended by finish() are undone.
    void beginItem();
    // Commits the batch (the day archive first, then "Records"), closes the day archive
    // connection and trims "Records" when needed. Returns the items whose writes a failed
    // commit of the day archive undid: they are to be kept and tried again, with the items that
    // failed themselves. A failed commit of "Records" alone is traced and passed over, like any
    // failed write to it. Never throws.
    std::vector<int> endBatch();

    // Fault-injection seam for tests: called before each commit of a batch's transaction, with
    // the connection about to commit; a hook that throws stands for a commit that fails.
    void setBeforeBatchCommit(std::function<void(Database&)> hook)
    {
        m_beforeBatchCommit = std::move(hook);
    }

Q_SIGNALS:
    // "Records" changed (the call list refreshes while it shows the live view).
    void recordsChanged();

private:
    struct Batch;
    struct BatchConnection;

    void liveChanged();
    void trimIfNeeded();
    // Inside a batch: the connection's batch transaction and the current item's savepoint,
    // begun when missing. Throws when the batch takes no more writes.
    void enterBatch(BatchConnection& connection, Database& db);
    // Points the day archive connection at `file` for a batch, committing the batch's writes to
    // another file first.
    void pointDayAt(const QString& file);
    // Outside a batch `reader` is opened on the archive; inside one the day archive connection.
    // False when the file or its table does not exist.
    bool openDayForReading(const ArchivePaths::ArchiveFile& archive, Database& reader);
    // Commits what the batch holds (the day archive, then "Records"); a failure of the day
    // archive's commit undoes it all and fails the batch.
    bool commitBatch();
    void commit(BatchConnection& connection, Database& db);
    void failBatch(const char* why);
    void endItem(BatchConnection& connection, bool keep);

    void noteCentralChange(const QDate& day, const QString& assignments,
                           const std::vector<QVariantList>& paramRows);
    void noteCentralChange(const CentralOutbox::Ref& ref);
    void flushCentralChanges();

    DatabaseConnections& m_connections;
    const ArchivePaths& m_paths;
    DatabaseRepair& m_repair;
    const RunningConfig& m_config;
    bool m_trimNeeded = false;
    std::unique_ptr<Batch> m_batch;
    std::function<void(Database&)> m_beforeBatchCommit;
    CentralOutbox* m_outbox = nullptr;
    std::vector<CentralOutbox::Ref> m_centralChanges;
};
