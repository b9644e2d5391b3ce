#pragma once

#include "recorder/archive/callrecordrow.h"

#include <QString>
#include <list>
#include <unordered_map>
#include <vector>

class Database;

// Rows of a call-record table in memory (the filter's "Temp"), read by position in a chosen
// order without reading them all: open() numbers the rows once in that order in a table of
// positions beside it (position -> rowid), then a row is read with the page of kPageRows rows
// around it, through a small cache of the pages read last. So the count is known at once,
// and a row at any position costs one page read however far down it lies.
class ResultPages
{
public:
    static constexpr int kPageRows = 128;
    static constexpr size_t kCachedPages = 24;

    // `schema`."`table`" on `db`; the positions go into `schema`."`table`Order".
    ResultPages(Database& db, QString schema, QString table);
    ~ResultPages();
    ResultPages(const ResultPages&) = delete;
    ResultPages& operator=(const ResultPages&) = delete;

    // Numbers the rows in the order of `orderBy` (an ORDER BY clause over the table's
    // columns; the rowid decides between equal rows). Throws when the table cannot be read,
    // leaving no rows.
    void open(const QString& orderBy);
    // Drops the positions and the cache.
    void close();
    bool isOpen() const { return m_open; }
    Database& connection() const { return m_db; }

    qint64 count() const { return m_count; }
    // The row at `position` (0 <= position < count()); an empty row when its page cannot be
    // read (traced).
    const CallRecordRow& row(qint64 position);

    // Pages read from the table since open().
    qint64 pagesRead() const { return m_pagesRead; }

private:
    struct Page
    {
        std::vector<CallRecordRow> rows;
        std::list<qint64>::iterator used;
    };

    QString orderTable() const;
    void number(const QString& orderBy);
    Page& page(qint64 number);

    Database& m_db;
    QString m_schema;
    QString m_table;
    bool m_open = false;
    qint64 m_count = 0;
    qint64 m_pagesRead = 0;
    std::unordered_map<qint64, Page> m_pages;
    // Page numbers, the one used last first.
    std::list<qint64> m_recent;
    CallRecordRow m_empty;
};
