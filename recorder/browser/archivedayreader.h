#pragma once

#include "recorder/archive/archivepaths.h"
#include "shared/database.h"

#include <QString>
#include <QVariantList>
#include <vector>

struct sqlite3_stmt;

// The matching rows of one day archive, packed in one buffer as the engine gave them (each
// value its type and its bytes), so that they are read on one thread and inserted on another
// without a conversion and without an allocation per value: the engine's allocator is shared
// by all threads, and a copy of each value through it makes the threads wait on each other.
class DayRows
{
public:
    DayRows() = default;

    int columns() const { return m_columns; }
    qsizetype rowCount() const { return m_rows; }
    // Appends the current row of `select`.
    void appendRow(sqlite3_stmt* select);
    // Binds the row that begins at `at` to the parameters first .. first + columns() - 1 of
    // `insert` and moves `at` to the next row. The texts and blobs are bound without a copy: the
    // rows must stay until `insert` was stepped. An engine result code.
    int bindRow(sqlite3_stmt* insert, size_t& at, int first = 1) const;

private:
    int m_columns = 0;
    qsizetype m_rows = 0;
    std::vector<char> m_data;
};

// The day query of a run: the SELECT of the result's columns from the day table (with %1 for
// its quoted name) and the WHERE clause, and the values bound to it.
struct DayQuery
{
    QString sql;
    QVariantList params;
    // The query reads the day's annotation file too (AnnotationFilter): a day without one has
    // no matching row.
    bool readsAnnotations = false;
};

// What reading one day archive gave: its rows, or why it could not be read (then no rows).
struct DayResult
{
    QString file;
    DayRows rows;
    bool failed = false;
    // The engine refused the statement itself (not the file): no sign of damage.
    bool queryFailed = false;
    QString error;
};

// Reads the matching rows of day archives over its own connection (in memory, each day
// archive attached with the key while it is read). A connection belongs to one thread: each
// reader is made, used and destroyed on the same thread.
//
// A day archive is read with exclusive locking, which keeps the write-ahead log's index in
// this connection's memory instead of making and removing a shared-memory file for every day;
// when another connection has the file open (it cannot be locked so), the day is read again
// with normal locking, waiting for a writer as long as the other connections do.
class ArchiveDayReader
{
public:
    static constexpr int kBusyTimeoutMs = 10000;

    ArchiveDayReader(const QString& connectionName, const DatabaseKey& key);

    // Never throws: a failure is in the result.
    DayResult read(const ArchivePaths::ArchiveFile& archive, const DayQuery& query);

private:
    void ensureOpen();
    void setLocking(bool exclusive);
    // Attaches, collects and detaches; throws when the archive cannot be read.
    DayRows copyDay(const ArchivePaths::ArchiveFile& archive, const DayQuery& query);
    DayRows collect(const QString& sql, const QVariantList& params);
    // The day's rows with the annotation file beside it attached; none without that file or
    // its tables.
    DayRows collectAnnotated(const ArchivePaths::ArchiveFile& archive, const DayQuery& query);

    Database m_db;
    QString m_keyLiteral;
};
