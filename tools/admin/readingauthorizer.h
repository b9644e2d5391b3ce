#pragma once

#include <QString>

struct sqlite3;

// Lets a connection compile only statements that read: SELECT (with CTEs and recursion),
// reading the tables, calling functions, and a few pragmas that only report (table_info,
// index_list, quick_check ...). Everything else - INSERT, UPDATE, DELETE, CREATE, DROP,
// ATTACH, transactions, and every other pragma (key, rekey, journal_mode, query_only ...) - is
// refused while the statement is prepared, so it never runs. Install it after the key is set:
// keying is a pragma too.
class ReadingAuthorizer
{
public:
    explicit ReadingAuthorizer(sqlite3* db);
    ~ReadingAuthorizer();
    ReadingAuthorizer(const ReadingAuthorizer&) = delete;
    ReadingAuthorizer& operator=(const ReadingAuthorizer&) = delete;

    // What the first refused statement tried, e.g. "PRAGMA rekey"; empty when nothing was
    // refused.
    QString refusal() const { return m_refusal; }

    // True when `sql` holds more than one statement (the connection would run only the first).
    static bool hasSeveralStatements(sqlite3* db, const QString& sql);

private:
    static int authorize(void* self, int action, const char* first, const char* second,
                         const char* database, const char* trigger);

    sqlite3* m_db;
    QString m_refusal;
};
