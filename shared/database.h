#pragma once

#include "shared/databasekey.h"
#include "shared/tablelayout.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <optional>
#include <stdexcept>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A failure of the database layer; the message names the file it concerns.
class DatabaseError : public std::runtime_error
{
public:
    DatabaseError(const std::string& message, int code) : std::runtime_error(message), m_code(code)
    {}
    // The SQLite result code, or 0 for failures found by this layer itself.
    int code() const { return m_code; }
    // The file is damaged or is not a database of this key.
    bool isCorruption() const;

private:
    int m_code;
};

class Database;

// One prepared statement. Values are bound by position; QDate, QTime and QDateTime are bound
// in their fixed text forms, bool as 0/1, QByteArray as a blob.
class Statement
{
public:
    Statement(Database& db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, const QVariant& value); // 1-based
    void bindAll(const QVariantList& values);
    // Runs to the next row; false when done.
    bool step();
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    // NULL gives an invalid QVariant; integers qint64, floats double, text QString, blobs
    // QByteArray.
    QVariant value(int column) const;
    QVariantList row() const;

private:
    [[noreturn]] void fail(int rc) const;

    Database& m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// A connection to one encrypted database file, opened with the process's raw key.
// Connections are named so that their use is recognisable ("CalvetraDatabase", ...); a
// connection is pointed at another file by closing it and opening it on the new path.
class Database
{
public:
    enum class OpenMode
    {
        ExistingOnly,    // readers: a missing file is an error, nothing is created
        CreateIfMissing, // writers: a new file is created with the key
    };
    enum class Sharing
    {
        Shared, // several connections and processes: WAL and a busy timeout
        Alone,  // exclusive locking
    };

    Database(QString connectionName, DatabaseKey key);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens (or with CreateIfMissing creates) the file. A file that exists but does not open
    // with the key - wrong password or not a database - fails with a DatabaseError naming the
    // file, and nothing in the file is changed.
    void open(const QString& path, OpenMode mode, Sharing sharing = Sharing::Shared);
    void openInMemory();
    void close();
    bool isOpen() const { return m_db != nullptr; }
    QString fileName() const { return m_path; }
    QString connectionName() const { return m_name; }
    const DatabaseKey& key() const { return m_key; }

    void exec(const QString& sql, const QVariantList& params = {});
    std::vector<QVariantList> select(const QString& sql, const QVariantList& params = {});
    // The first column of the first row, or nullopt when there is no row.
    std::optional<QVariant> selectValue(const QString& sql, const QVariantList& params = {});
    qint64 lastInsertRowId() const;
    int changes() const;

    bool tableExists(const QString& table, const QString& schema = QString());
    void createTable(const QString& table, const TableLayout& layout);
    // Creates the table when missing; true when it was created.
    bool ensureTable(const QString& table, const TableLayout& layout);

    // Attaches an empty in-memory database under the schema name (default "MEMORY"), so that
    // one statement can move rows between the file and memory.
    void attachInMemory(const QString& schema = QStringLiteral("MEMORY"));

    void begin();
    void commit();
    void rollback();

    sqlite3* handle() const { return m_db; }
    [[noreturn]] void fail(int rc, const QString& what) const;

private:
    void applyKey();
    void verifyOpened();

    QString m_name;
    DatabaseKey m_key;
    QString m_path;
    sqlite3* m_db = nullptr;
};

// Rolls back unless commit() was called.
class Transaction
{
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& m_db;
    bool m_done = false;
};
