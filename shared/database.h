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

// The file reported damage (SQLITE_CORRUPT) or does not read as a database of this key
// (SQLITE_NOTADB), at open or in any later statement. The connection that threw it also
// remembers it (Database::damageReported), so that damage is not lost when a caller catches
// and swallows the error; the archive's repair (DatabaseRepair::repairIfDamaged) acts on it.
class DatabaseCorruption : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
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
//
// Every connection knows the SQL function casefold(text): the text with Unicode case folding
// (QString::toCaseFolded), NULL for NULL. Names compared without regard to case go through
// it on both sides, so that the rule is the same in C++ and in SQL for every letter (SQLite's
// own UPPER and NOCASE only know ASCII).
class Database
{
public:
    enum class OpenMode
    {
        ExistingOnly,    // readers: a missing file is an error, nothing is created
        CreateIfMissing, // writers: a new file is created with the key
        ReadOnly,        // an existing file, opened read-only: nothing is written to it, not
                         // even the journal mode (inspection tools)
    };
    enum class Sharing
    {
        Shared, // several connections and processes: WAL and a busy timeout
        Alone,  // exclusive locking
    };
    // The cipher page sizes in use. Every file had 1 KiB pages at first; the attachment
    // archives are created with 16 KiB pages, because the cost of reading a recording back
    // is mostly per page (each page is decrypted and authenticated on its own).
    static constexpr int kSmallPages = 1024;
    static constexpr int kLargePages = 16384;

    Database(QString connectionName, DatabaseKey key);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens (or with CreateIfMissing creates) the file. A file that exists but does not open
    // with the key - wrong password or not a database - fails with a DatabaseCorruption naming
    // the file, and nothing in the file is changed. Opening clears damageReported().
    // A new file is created with `pageSize` cipher pages; an existing one is opened with that
    // size and, when it does not open with it, with the other size in use, so that files made
    // with either size stay readable by every connection.
    void open(const QString& path, OpenMode mode, Sharing sharing = Sharing::Shared,
              int pageSize = kSmallPages);
    void openInMemory();
    // Closes the connection; fileName(), openMode(), sharing() and damageReported() keep
    // describing the file it was on, so that it can be repaired and opened again the same way.
    void close();
    bool isOpen() const { return m_db != nullptr; }
    QString fileName() const { return m_path; }
    QString connectionName() const { return m_name; }
    const DatabaseKey& key() const { return m_key; }
    // How the connection was last opened.
    OpenMode openMode() const { return m_mode; }
    Sharing sharing() const { return m_sharing; }
    // The cipher page size of the file the connection was last opened on.
    int pageSize() const { return m_pageSize; }

    // True when a statement on this connection (or its opening) failed with SQLITE_CORRUPT or
    // SQLITE_NOTADB since it was last opened, whether or not the caller kept the error. The
    // damage concerns fileName().
    bool damageReported() const { return m_damageReported; }
    // How many times the connection was opened; a transaction of an earlier opening is gone.
    quint64 openings() const { return m_openings; }
    void clearDamageReport() { m_damageReported = false; }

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
    // Throws the error of `rc` on this connection: DatabaseCorruption (and damageReported())
    // for SQLITE_CORRUPT and SQLITE_NOTADB, DatabaseError otherwise.
    [[noreturn]] void fail(int rc, const QString& what);

private:
    void openWithPageSize(int pageSize);
    void applyKey(int pageSize);
    void verifyOpened();
    void registerFunctions();

    QString m_name;
    DatabaseKey m_key;
    QString m_path;
    OpenMode m_mode = OpenMode::ExistingOnly;
    Sharing m_sharing = Sharing::Shared;
    int m_pageSize = kSmallPages;
    bool m_damageReported = false;
    quint64 m_openings = 0;
    sqlite3* m_db = nullptr;
};

// A transaction on one connection; it rolls back unless commit() was called. Begun while a
// transaction is already open on the connection, it is a savepoint inside that one: commit()
// hands its changes to the enclosing transaction (they reach the disk when that one commits)
// and a rollback undoes only its own changes, leaving the enclosing transaction open. So a
// write that keeps itself whole with a Transaction commits on its own when it runs alone, and
// becomes one undoable part of a larger transaction when a caller groups several writes.
class Transaction
{
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();
    // Undoes the changes made since it began; nothing when it has ended already.
    void rollback();

    bool isNested() const { return !m_savepoint.isEmpty(); }
    // Neither committed nor rolled back, and its connection still holds it: false once the
    // connection was closed or opened again, or the engine ended the whole transaction after
    // an error (a full disk, an I/O error).
    bool isOpen() const;
    // A transaction is open on `db`.
    static bool isOpenOn(const Database& db);

private:
    bool stillHeld() const;

    Database& m_db;
    // The opening of the connection it began on: after a close and a new open it is gone.
    quint64 m_opening = 0;
    // The savepoint's name; empty for an outermost transaction.
    QString m_savepoint;
    bool m_done = false;
};
