#include "recorder/archive/callrecordwriter.h"

#include "recorder/archive/archivepaths.h"
#include "recorder/archive/archiveschema.h"
#include "recorder/archive/databaseconnections.h"
#include "recorder/archive/databaserepair.h"
#include "recorder/archive/dayarchive.h"
#include "recorder/archive/packtable.h"
#include "recorder/base/runningconfig.h"
#include "shared/database.h"
#include "shared/formatdt.h"
#include "shared/guarded.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <optional>
#include <sqlcipher/sqlite3.h>

namespace {

// The declared size of a text column of the call record, 0 for the others.
int columnSize(QLatin1StringView column)
{
    for (const FieldDef& field : ArchiveSchema::callRecord()) {
        if (field.name == column)
            return field.type == FieldType::WideText ? field.size : 0;
    }
    return 0;
}

QString cut(const QString& text, int size)
{
    if (size <= 0 || text.size() <= size)
        return text;
    QString kept = text.left(size);
    // Never half a character.
    if (kept.back().isHighSurrogate())
        kept.chop(1);
    return kept;
}

void writeRow(Database& db, const QString& table, const CallRecordRow& row,
              CallRecordWriter::Existing existing)
{
    const CallRecordRow kept = CallRecordWriter::bounded(row);
    if (existing == CallRecordWriter::Existing::Keep &&
        db.selectValue(QStringLiteral("SELECT 1 FROM ") + quoteIdentifier(table) +
                           QStringLiteral(" WHERE CNP = ?"),
                       {kept.cnp}))
        return;
    DayArchive::replaceRow(db, table, QStringLiteral("CNP"), kept.cnp, CallRecordRow::columns(),
                           kept.values());
}

std::vector<CallRecordRow> rowsOf(Database& db, const QString& table, const QString& cnp,
                                  const QString& recordingId)
{
    QStringList conditions;
    QVariantList params;
    if (!cnp.isEmpty()) {
        conditions << QStringLiteral("CNP = ?");
        params << cnp;
    }
    if (!recordingId.isEmpty()) {
        conditions << QStringLiteral("C9 = ?");
        params << recordingId;
    }
    std::vector<CallRecordRow> found;
    if (conditions.isEmpty())
        return found;
    const QString sql =
        QStringLiteral("SELECT ") + CallRecordRow::columns().join(QStringLiteral(", ")) +
        QStringLiteral(" FROM ") + quoteIdentifier(table) + QStringLiteral(" WHERE ") +
        conditions.join(QStringLiteral(" OR ")) + QStringLiteral(" ORDER BY rowid");
    for (const QVariantList& v : db.select(sql, params))
        found.push_back(CallRecordRow::fromValues(v));
    return found;
}

// The rowids of the rows the updates on one connection change, while it lives: a value an
// update makes too long is cut in those rows alone.
class ChangedRows
{
public:
    explicit ChangedRows(Database& db) : m_db(db)
    {
        sqlite3_update_hook(db.handle(), &ChangedRows::note, this);
    }
    ~ChangedRows() { sqlite3_update_hook(m_db.handle(), nullptr, nullptr); }
    ChangedRows(const ChangedRows&) = delete;
    ChangedRows& operator=(const ChangedRows&) = delete;

    const std::vector<qint64>& rowids() const { return m_rowids; }

private:
    static void note(void* self, int operation, const char*, const char*, sqlite3_int64 rowid)
    {
        if (operation == SQLITE_UPDATE)
            static_cast<ChangedRows*>(self)->m_rowids.push_back(rowid);
    }

    Database& m_db;
    std::vector<qint64> m_rowids;
};

// Cuts the text columns of the rows `rowids` of `table` that are longer than their sizes.
void clipRows(Database& db, const QString& table, std::vector<qint64> rowids)
{
    if (rowids.empty())
        return;
    QStringList assignments;
    QStringList tooLong;
    for (const FieldDef& field : ArchiveSchema::callRecord()) {
        if (field.type != FieldType::WideText || field.size <= 0)
            continue;
        const QString column = quoteIdentifier(field.name);
        const QString size = QString::number(field.size);
        assignments << column + QStringLiteral(" = substr(") + column + QStringLiteral(", 1, ") +
                           size + u')';
        tooLong << QStringLiteral("length(") + column + QStringLiteral(") > ") + size;
    }
    Statement clip(db, QStringLiteral("UPDATE ") + quoteIdentifier(table) +
                           QStringLiteral(" SET ") + assignments.join(QStringLiteral(", ")) +
                           QStringLiteral(" WHERE rowid = ? AND (") +
                           tooLong.join(QStringLiteral(" OR ")) + u')');
    std::sort(rowids.begin(), rowids.end());
    rowids.erase(std::unique(rowids.begin(), rowids.end()), rowids.end());
    for (const qint64 rowid : rowids) {
        clip.bind(1, rowid);
        clip.step();
        clip.reset();
    }
}

int updateTable(Database& db, const QString& table, const QString& assignments,
                const std::vector<QVariantList>& paramRows)
{
    Transaction t(db);
    std::vector<qint64> changed;
    {
        const ChangedRows rows(db);
        Statement update(db,
                         QStringLiteral("UPDATE ") + quoteIdentifier(table) + u' ' + assignments);
        for (const QVariantList& params : paramRows) {
            update.bindAll(params);
            while (update.step()) {
            }
            update.reset();
        }
        changed = rows.rowids();
    }
    // The callers cut their values to the columns' sizes; this only catches what they missed.
    clipRows(db, table, changed);
    t.commit();
    return static_cast<int>(changed.size());
}

} // namespace

// What a batch holds on one connection: its transaction, and the savepoint of the current
// item inside it.
struct CallRecordWriter::BatchConnection
{
    std::optional<Transaction> transaction;
    std::optional<Transaction> item;
};

struct CallRecordWriter::Batch
{
    BatchConnection day;  // the day archive, on "CalvetraLog1"
    BatchConnection live; // "Records", on the main connection
    // Items begun; the current one is items - 1.
    int items = 0;
    // Items with writes that are not committed yet, in order.
    std::vector<int> uncommitted;
    // Items whose writes a failed commit undid.
    std::vector<int> undone;
    // A commit failed: the batch takes no more writes.
    bool failed = false;
    bool liveChanged = false;
};

CallRecordWriter::CallRecordWriter(DatabaseConnections& connections, const ArchivePaths& paths,
                                   DatabaseRepair& repair, const RunningConfig& config,
                                   QObject* parent)
    : QObject(parent), m_connections(connections), m_paths(paths), m_repair(repair),
      m_config(config)
{}

CallRecordWriter::~CallRecordWriter()
{
    if (m_batch) {
        qWarning("call-record writer: a batch that was not ended is undone");
        m_batch.reset();
    }
}

void CallRecordWriter::liveChanged()
{
    if (m_batch) {
        // Counted once, when the batch ends.
        m_batch->liveChanged = true;
        return;
    }
    const auto count =
        m_connections.main.selectValue(QStringLiteral("SELECT count(*) FROM \"Records\""));
    if (count && LiveTableTrim::trimNeeded(count->toLongLong(), m_config.monitorRows))
        m_trimNeeded = true;
    Q_EMIT recordsChanged();
}

CallRecordRow CallRecordWriter::bounded(const CallRecordRow& row)
{
    CallRecordRow kept = row;
    for (auto [text, column] : {std::pair{&kept.c3, "C3"},
                                {&kept.c4, "C4"},
                                {&kept.c5, "C5"},
                                {&kept.c6, "C6"},
                                {&kept.c7, "C7"},
                                {&kept.c8, "C8"},
                                {&kept.c9, "C9"},
                                {&kept.c10, "C10"},
                                {&kept.c12, "C12"},
                                {&kept.cnp, "CNP"}})
        *text = bounded(QLatin1StringView(column), *text);
    return kept;
}

QString CallRecordWriter::bounded(QLatin1StringView column, const QString& text)
{
    return cut(text, columnSize(column));
}

// --- batches ----------------------------------------------------------------------------

void CallRecordWriter::beginBatch()
{
    if (m_batch) {
        qWarning("call-record writer: a batch begun inside another joins it");
        return;
    }
    m_batch = std::make_unique<Batch>();
}

void CallRecordWriter::beginItem()
{
    if (!m_batch)
        return;
    // An item that did not say how it ended (its work broke off) stored nothing.
    endItem(m_batch->day, false);
    endItem(m_batch->live, false);
    ++m_batch->items;
}

void CallRecordWriter::enterBatch(BatchConnection& connection, Database& db)
{
    Batch& batch = *m_batch;
    if (batch.failed)
        throw DatabaseError("call-record writer: an earlier commit of this batch failed", 0);
    const int current = batch.items - 1;
    const bool isDay = &connection == &batch.day;
    if (connection.transaction && !connection.transaction->isOpen()) {
        // The connection lost the batch's transaction: closed for a repair, or ended by the
        // engine after an error.
        connection.item.reset();
        connection.transaction.reset();
        if (isDay) {
            const bool othersLost = std::any_of(batch.uncommitted.begin(), batch.uncommitted.end(),
                                                [&](int item) { return item != current; });
            if (othersLost) {
                failBatch("the day archive lost the batch's transaction");
                throw DatabaseError("call-record writer: the day archive lost the batch's writes",
                                    0);
            }
        } else {
            qWarning("call-record writer: \"Records\" lost the writes of this batch; they are "
                     "passed over");
        }
    }
    if (!connection.transaction)
        connection.transaction.emplace(db);
    if (!connection.item)
        connection.item.emplace(db); // a savepoint inside the batch's transaction
    if (batch.uncommitted.empty() || batch.uncommitted.back() != current)
        batch.uncommitted.push_back(current);
}

void CallRecordWriter::endItem(BatchConnection& connection, bool keep)
{
    if (!connection.item)
        return;
    try {
        if (keep)
            connection.item->commit();
        else
            connection.item->rollback();
    } catch (const std::exception& e) {
        qWarning("call-record writer: ending the writes of an item on %s: %s",
                 qPrintable(&connection == &m_batch->day ? m_connections.log1.connectionName()
                                                         : m_connections.main.connectionName()),
                 e.what());
        if (&connection == &m_batch->day)
            failBatch("the day archive could not end an item's writes");
    }
    connection.item.reset();
}

void CallRecordWriter::failBatch(const char* why)
{
    Batch& batch = *m_batch;
    qWarning("call-record writer: %s; the writes of %zu items since the last commit are undone "
             "and the items are to be tried again",
             why, batch.uncommitted.size());
    batch.undone.insert(batch.undone.end(), batch.uncommitted.begin(), batch.uncommitted.end());
    batch.uncommitted.clear();
    batch.failed = true;
    // Both connections: "Records" keeps no row that its day archive does not hold.
    for (BatchConnection* connection : {&batch.day, &batch.live}) {
        connection->item.reset();
        connection->transaction.reset();
    }
}

void CallRecordWriter::commit(BatchConnection& connection, Database& db)
{
    if (connection.item) {
        if (connection.item->isOpen())
            connection.item->commit();
        connection.item.reset();
    }
    if (!connection.transaction)
        return;
    if (m_beforeBatchCommit)
        m_beforeBatchCommit(db);
    // Committed with full synchronisation: only then are its items stored.
    connection.transaction->commit();
    connection.transaction.reset();
}

bool CallRecordWriter::commitBatch()
{
    Batch& batch = *m_batch;
    if (batch.failed)
        return false;
    // The references of the batch's changes are durable before the changes are.
    flushCentralChanges();
    // The day archive first: it is where the rows are kept.
    try {
        commit(batch.day, m_connections.log1);
    } catch (const std::exception& e) {
        qWarning("call-record writer: committing the day archive %s: %s",
                 qPrintable(m_connections.log1.fileName()), e.what());
        failBatch("the day archive's commit failed");
        return false;
    }
    try {
        commit(batch.live, m_connections.main);
    } catch (const std::exception& e) {
        qWarning("call-record writer: committing \"Records\": %s; its writes of this batch are "
                 "passed over",
                 e.what());
        batch.live.item.reset();
        batch.live.transaction.reset();
    }
    batch.uncommitted.clear();
    return true;
}

void CallRecordWriter::pointDayAt(const QString& file)
{
    Database& log1 = m_connections.log1;
    if (!log1.isOpen() || log1.fileName() == file)
        return;
    // The batch moves to another day's archive: what it holds is committed first, as closing
    // the connection would undo it.
    if (m_batch->day.transaction && !commitBatch())
        throw DatabaseError("call-record writer: the batch's commit failed", 0);
    log1.close();
}

bool CallRecordWriter::openDayForReading(const ArchivePaths::ArchiveFile& archive, Database& reader)
{
    if (!m_batch)
        return DayArchive::openForReading(reader, archive.file, archive.table);
    Database& log1 = m_connections.log1;
    const bool here = log1.isOpen() && log1.fileName() == archive.file;
    if (!here) {
        if (!QFileInfo::exists(archive.file))
            return false;
        pointDayAt(archive.file);
        log1.open(archive.file, Database::OpenMode::ExistingOnly, Database::Sharing::Shared);
    }
    return log1.tableExists(archive.table);
}

std::vector<int> CallRecordWriter::endBatch()
{
    if (!m_batch)
        return {};
    guarded("committing a batch of call-record writes", [&] {
        endItem(m_batch->day, false);
        endItem(m_batch->live, false);
        commitBatch();
    });
    std::vector<int> undone = std::move(m_batch->undone);
    std::sort(undone.begin(), undone.end());
    undone.erase(std::unique(undone.begin(), undone.end()), undone.end());
    const bool changed = m_batch->liveChanged;
    // After a failure whatever is still open rolls back here.
    m_batch.reset();
    m_connections.log1.close();
    if (changed) {
        guarded("counting the rows of \"Records\"", [&] {
            const auto count =
                m_connections.main.selectValue(QStringLiteral("SELECT count(*) FROM \"Records\""));
            if (count && LiveTableTrim::trimNeeded(count->toLongLong(), m_config.monitorRows))
                m_trimNeeded = true;
        });
        Q_EMIT recordsChanged();
    }
    guarded("trimming \"Records\" after a batch", [&] { trimIfNeeded(); });
    return undone;
}

// --- writes -----------------------------------------------------------------------------

bool CallRecordWriter::putLive(const CallRecordRow& row, Existing existing)
{
    Database& main = m_connections.main;
    // Damage met in the main database is repaired at once and the write made again.
    return guarded("storing a row in \"Records\"", [&] {
        m_repair.run(main, [&] {
            if (m_batch)
                enterBatch(m_batch->live, main);
            writeRow(main, ArchiveSchema::kRecordsTable, row, existing);
        });
        liveChanged();
    });
}

void CallRecordWriter::putInDayArchive(const QDate& day, const CallRecordRow& row,
                                       Existing existing)
{
    const auto archive = m_paths.callArchive(day);
    Database& log1 = m_connections.log1;
    noteCentralChange({day, QStringLiteral("CNP"), row.cnp});
    m_repair.run(log1, [&] {
        if (m_batch) {
            if (m_batch->failed)
                throw DatabaseError("call-record writer: an earlier commit of this batch failed",
                                    0);
            pointDayAt(archive.file);
        }
        DayArchive::openForWriting(log1, archive.file, archive.table, ArchiveSchema::callRecord());
        if (m_batch)
            enterBatch(m_batch->day, log1);
        writeRow(log1, archive.table, row, existing);
    });
}

std::vector<CallRecordRow> CallRecordWriter::liveRowsOf(const QString& cnp,
                                                        const QString& recordingId)
{
    std::vector<CallRecordRow> found;
    m_repair.run(m_connections.main, [&] {
        found = rowsOf(m_connections.main, ArchiveSchema::kRecordsTable, cnp, recordingId);
    });
    return found;
}

std::vector<CallRecordRow> CallRecordWriter::dayArchiveRowsOf(const QDate& day, const QString& cnp,
                                                              const QString& recordingId)
{
    std::vector<CallRecordRow> found;
    readDayArchive(day, m_connections.log1, [&](Database& db, const QString& table) {
        found = rowsOf(db, table, cnp, recordingId);
    });
    return found;
}

bool CallRecordWriter::readDayArchive(
    const QDate& day, Database& reader,
    const std::function<void(Database&, const QString& table)>& read)
{
    const auto archive = m_paths.callArchive(day);
    Database& db = m_batch ? m_connections.log1 : reader;
    if (!m_batch && !QFileInfo::exists(archive.file))
        return false;
    bool found = false;
    try {
        m_repair.run(db, [&] {
            found = openDayForReading(archive, db);
            if (found)
                read(db, archive.table);
        });
    } catch (...) {
        if (!m_batch)
            reader.close();
        throw;
    }
    if (!m_batch && &reader != &m_connections.log1)
        reader.close();
    return found;
}

int CallRecordWriter::updateLive(const QString& assignments, const QVariantList& params)
{
    Database& main = m_connections.main;
    int changed = 0;
    guarded("updating \"Records\"", [&] {
        m_repair.run(main, [&] {
            if (m_batch)
                enterBatch(m_batch->live, main);
            changed = updateTable(main, ArchiveSchema::kRecordsTable, assignments, {params});
        });
        if (changed > 0)
            liveChanged();
    });
    return changed;
}

int CallRecordWriter::updateDayArchive(const QDate& day, const QString& assignments,
                                       const std::vector<QVariantList>& paramRows)
{
    const auto archive = m_paths.callArchive(day);
    Database& log1 = m_connections.log1;
    noteCentralChange(day, assignments, paramRows);
    int changed = 0;
    m_repair.run(log1, [&] {
        changed = 0;
        if (!openDayForReading(archive, log1))
            return;
        if (m_batch)
            enterBatch(m_batch->day, log1);
        changed = updateTable(log1, archive.table, assignments, paramRows);
    });
    return changed;
}

void CallRecordWriter::finish(bool keep)
{
    if (m_batch) {
        endItem(m_batch->day, keep);
        endItem(m_batch->live, keep);
        return;
    }
    m_connections.log1.close();
    trimIfNeeded();
}

void CallRecordWriter::trimIfNeeded()
{
    if (m_trimNeeded) {
        m_trimNeeded = false;
        if (PackTable(m_connections.main, m_config.monitorRows) > 0)
            Q_EMIT recordsChanged();
    }
    // The trim passes its failures over; damage it met is repaired here.
    if (m_repair.repairIfDamaged(m_connections.main))
        Q_EMIT recordsChanged();
}

void CallRecordWriter::noteCentralChange(const QDate& day, const QString& assignments,
                                         const std::vector<QVariantList>& paramRows)
{
    if (!m_outbox)
        return;
    // An update that selects its rows by CNP or by recording id names them; any other
    // update stands for every row of its day.
    static const QRegularExpression kKey(QStringLiteral("\\bWHERE\\s+(CNP|C9)\\s*=\\s*\\?\\s*$"));
    const QRegularExpressionMatch key = kKey.match(assignments);
    for (const QVariantList& params : paramRows) {
        if (key.hasMatch() && !params.isEmpty())
            noteCentralChange({day, key.captured(1), params.back().toString()});
        else
            noteCentralChange({day, QString(), QString()});
    }
}

void CallRecordWriter::noteCentralChange(const CentralOutbox::Ref& ref)
{
    if (!m_outbox)
        return;
    m_centralChanges.push_back(ref);
    // References the outbox could not take wait here; past a bound they become one reference
    // per day, so that an outbox that cannot be written costs bounded memory and loses nothing.
    constexpr size_t kHeldReferences = 10000;
    if (m_centralChanges.size() > kHeldReferences) {
        std::vector<CentralOutbox::Ref> days;
        for (const CentralOutbox::Ref& held : m_centralChanges) {
            const CentralOutbox::Ref day{held.day, QString(), QString()};
            if (std::find(days.begin(), days.end(), day) == days.end())
                days.push_back(day);
        }
        m_centralChanges = std::move(days);
    }
    if (!m_batch)
        flushCentralChanges();
}

void CallRecordWriter::flushCentralChanges()
{
    if (m_outbox && !m_centralChanges.empty() && m_outbox->add(m_centralChanges))
        m_centralChanges.clear();
}
