#include "shared/database.h"

#include "shared/formatdt.h"

#include <QDebug>
#include <QFileInfo>
#include <atomic>
#include <exception>
#include <sqlcipher/sqlite3.h>

namespace {

constexpr int kBusyTimeoutMs = 10000;

std::string describe(const QString& path)
{
    return path.isEmpty() ? std::string("(in memory)") : path.toStdString();
}

bool isCorruptionCode(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// casefold(text): Unicode case folding, the same rule as QString::toCaseFolded.
void caseFold(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const QByteArray folded =
        QString::fromUtf8(text, sqlite3_value_bytes(argv[0])).toCaseFolded().toUtf8();
    sqlite3_result_text(context, folded.constData(), static_cast<int>(folded.size()),
                        SQLITE_TRANSIENT);
}

} // namespace

bool DatabaseError::isCorruption() const
{
    return isCorruptionCode(m_code);
}

// --- Statement --------------------------------------------------------------------------

Statement::Statement(Database& db, const QString& sql) : m_db(db)
{
    if (!db.isOpen())
        throw DatabaseError("database connection " + db.connectionName().toStdString() +
                                " is not open",
                            SQLITE_MISUSE);
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db.handle(), text.constData(), static_cast<int>(text.size()),
                                      &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        db.fail(rc, QStringLiteral("prepare"));
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

void Statement::fail(int rc) const
{
    m_db.fail(rc, QString::fromUtf8(sqlite3_sql(m_stmt)));
}

void Statement::bind(int index, const QVariant& value)
{
    int rc = SQLITE_OK;
    const auto bindText = [&](const QString& s) {
        const QByteArray utf8 = s.toUtf8();
        return sqlite3_bind_text(m_stmt, index, utf8.constData(), static_cast<int>(utf8.size()),
                                 SQLITE_TRANSIENT);
    };
    if (value.isNull() || !value.isValid()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int(m_stmt, index, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::Short:
            rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob64(m_stmt, index, bytes.constData(),
                                     static_cast<sqlite3_uint64>(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDate:
            rc = bindText(FormatDT::date(value.toDate()));
            break;
        case QMetaType::QTime:
            rc = bindText(FormatDT::time(value.toTime()));
            break;
        case QMetaType::QDateTime:
            rc = bindText(FormatDT::dateTime(value.toDateTime()));
            break;
        default:
            rc = bindText(value.toString());
            break;
        }
    }
    if (rc != SQLITE_OK)
        fail(rc);
}

void Statement::bindAll(const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values[i]);
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(rc);
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

QVariant Statement::value(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(sqlite3_column_int64(m_stmt, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_stmt, column);
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
        return QByteArray(data, sqlite3_column_bytes(m_stmt, column));
    }
    default:
        return {};
    }
}

QVariantList Statement::row() const
{
    QVariantList out;
    const int n = columnCount();
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out << value(i);
    return out;
}

// --- Database ---------------------------------------------------------------------------

Database::Database(QString connectionName, DatabaseKey key)
    : m_name(std::move(connectionName)), m_key(std::move(key))
{}

Database::~Database()
{
    close();
}

void Database::fail(int rc, const QString& what)
{
    std::string message = "database " + describe(m_path) + " (" + m_name.toStdString() + "): ";
    if (rc == SQLITE_NOTADB)
        message += "wrong database password, or not a database file";
    else
        message += m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
    if (!what.isEmpty() && rc != SQLITE_NOTADB)
        message += " [" + what.left(200).toStdString() + "]";
    if (isCorruptionCode(rc)) {
        m_damageReported = true;
        throw DatabaseCorruption(message, rc);
    }
    throw DatabaseError(message, rc);
}

void Database::registerFunctions()
{
    const int rc =
        sqlite3_create_function_v2(m_db, "casefold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   &caseFold, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, QStringLiteral("casefold function"));
}

void Database::applyKey(int pageSize)
{
    if (!m_key.isValid())
        throw DatabaseError("database " + describe(m_path) + ": no valid database key", 0);
    const QByteArray rawKey = "x'" + m_key.hex().toLatin1() + "'";
    const int rc = sqlite3_key(m_db, rawKey.constData(), static_cast<int>(rawKey.size()));
    if (rc != SQLITE_OK)
        fail(rc, QStringLiteral("key"));
    // The cipher parameters are set explicitly so that the files stay readable by later
    // SQLCipher versions (PRAGMA cipher_compatibility = 3 there).
    exec(QStringLiteral("PRAGMA cipher_page_size = %1").arg(pageSize));
    exec(QStringLiteral("PRAGMA kdf_iter = 64000"));
}

void Database::verifyOpened()
{
    // Without the codec the key pragma is silently ignored and files would be written in
    // plain text; refuse that outright.
    const auto version = selectValue(QStringLiteral("PRAGMA cipher_version"));
    if (!version || version->toString().isEmpty())
        throw DatabaseError("database " + describe(m_path) +
                                ": the SQLite library in use has no encryption (SQLCipher)",
                            0);
    // A wrong key shows only at the first read of the file.
    selectValue(QStringLiteral("SELECT count(*) FROM sqlite_master"));
}

void Database::open(const QString& path, OpenMode mode, Sharing sharing, int pageSize)
{
    close();
    m_path = path;
    m_mode = mode;
    m_sharing = sharing;
    m_damageReported = false;
    ++m_openings;
    const bool exists = QFileInfo::exists(path);
    if (!exists && mode != OpenMode::CreateIfMissing)
        throw DatabaseError("database " + describe(path) + ": file not found", SQLITE_CANTOPEN);
    if (!exists) {
        openWithPageSize(pageSize);
        return;
    }
    // The page size is not readable from the encrypted file: a file of the other size fails
    // at its first page, before anything is written, and is opened again with that size.
    try {
        openWithPageSize(pageSize);
        return;
    } catch (const DatabaseCorruption&) {
        const std::exception_ptr firstError = std::current_exception();
        try {
            openWithPageSize(pageSize == kLargePages ? kSmallPages : kLargePages);
            m_damageReported = false;
            return;
        } catch (const DatabaseError&) {
        }
        // The error of the size asked for is the one that describes the file.
        m_pageSize = pageSize;
        m_damageReported = true;
        std::rethrow_exception(firstError);
    }
}

void Database::openWithPageSize(int pageSize)
{
    m_pageSize = pageSize;
    const bool readOnly = m_mode == OpenMode::ReadOnly;
    const bool exists = QFileInfo::exists(m_path);
    int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (!exists)
        flags |= SQLITE_OPEN_CREATE;
    const QByteArray file = m_path.toUtf8();
    const int rc = sqlite3_open_v2(file.constData(), &m_db, flags, nullptr);
    try {
        if (rc != SQLITE_OK)
            fail(rc, QStringLiteral("open"));
        sqlite3_extended_result_codes(m_db, 0);
        sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
        applyKey(pageSize);
        verifyOpened();
        registerFunctions();
        if (!readOnly) {
            if (m_sharing == Sharing::Alone)
                exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
            selectValue(QStringLiteral("PRAGMA journal_mode = WAL"));
            // Every commit reaches the disk before it returns: a recording whose files are
            // deleted after its commit must survive a power cut.
            exec(QStringLiteral("PRAGMA synchronous = FULL"));
        }
    } catch (...) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw;
    }
}

void Database::openInMemory()
{
    close();
    m_path.clear();
    m_mode = OpenMode::CreateIfMissing;
    m_sharing = Sharing::Alone;
    m_damageReported = false;
    ++m_openings;
    const int rc = sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE, nullptr);
    try {
        if (rc != SQLITE_OK)
            fail(rc, QStringLiteral("open"));
        registerFunctions();
    } catch (...) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw;
    }
}

void Database::close()
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void Database::exec(const QString& sql, const QVariantList& params)
{
    Statement st(*this, sql);
    st.bindAll(params);
    while (st.step()) {
    }
}

std::vector<QVariantList> Database::select(const QString& sql, const QVariantList& params)
{
    Statement st(*this, sql);
    st.bindAll(params);
    std::vector<QVariantList> rows;
    while (st.step())
        rows.push_back(st.row());
    return rows;
}

std::optional<QVariant> Database::selectValue(const QString& sql, const QVariantList& params)
{
    Statement st(*this, sql);
    st.bindAll(params);
    if (!st.step() || st.columnCount() == 0)
        return std::nullopt;
    return st.value(0);
}

qint64 Database::lastInsertRowId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

int Database::changes() const
{
    return m_db ? sqlite3_changes(m_db) : 0;
}

bool Database::tableExists(const QString& table, const QString& schema)
{
    const QString master = schema.isEmpty()
                               ? QStringLiteral("sqlite_master")
                               : quoteIdentifier(schema) + QStringLiteral(".sqlite_master");
    return selectValue(QStringLiteral("SELECT 1 FROM ") + master +
                           QStringLiteral(" WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                       {table})
        .has_value();
}

void Database::createTable(const QString& table, const TableLayout& layout)
{
    exec(createTableSql(table, layout));
}

bool Database::ensureTable(const QString& table, const TableLayout& layout)
{
    if (tableExists(table))
        return false;
    createTable(table, layout);
    return true;
}

void Database::attachInMemory(const QString& schema)
{
    // KEY '' keeps the attached database unencrypted: it never reaches a file.
    exec(QStringLiteral("ATTACH DATABASE ':memory:' AS ") + quoteIdentifier(schema) +
         QStringLiteral(" KEY ''"));
}

void Database::begin()
{
    exec(QStringLiteral("BEGIN IMMEDIATE"));
}

void Database::commit()
{
    exec(QStringLiteral("COMMIT"));
}

void Database::rollback()
{
    if (m_db && !sqlite3_get_autocommit(m_db))
        exec(QStringLiteral("ROLLBACK"));
}

// --- Transaction ------------------------------------------------------------------------

namespace {

// Savepoint names only need to differ from those of the savepoints still open on the
// connection; a counter makes them differ from all.
QString nextSavepointName()
{
    static std::atomic<quint64> counter{0};
    return QStringLiteral("calvetra_sp_") + QString::number(++counter);
}

} // namespace

bool Transaction::isOpenOn(const Database& db)
{
    return db.isOpen() && sqlite3_get_autocommit(db.handle()) == 0;
}

Transaction::Transaction(Database& db) : m_db(db), m_opening(db.openings())
{
    if (isOpenOn(db)) {
        const QString name = nextSavepointName();
        m_db.exec(QStringLiteral("SAVEPOINT ") + quoteIdentifier(name));
        m_savepoint = name;
    } else {
        m_db.begin();
    }
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    try {
        rollback();
    } catch (const std::exception& e) {
        // The error that ended the transaction is already on its way to the caller.
        qWarning("Transaction on %s: rollback failed: %s", qPrintable(m_db.connectionName()),
                 e.what());
    }
}

bool Transaction::stillHeld() const
{
    return m_db.openings() == m_opening && isOpenOn(m_db);
}

bool Transaction::isOpen() const
{
    return !m_done && stillHeld();
}

void Transaction::commit()
{
    if (isNested())
        m_db.exec(QStringLiteral("RELEASE ") + quoteIdentifier(m_savepoint));
    else
        m_db.commit();
    m_done = true;
}

void Transaction::rollback()
{
    if (m_done)
        return;
    m_done = true;
    // Gone with its connection, or ended by the engine: nothing is left to undo, and whatever
    // transaction the connection holds now is not this one's.
    if (!stillHeld())
        return;
    if (isNested()) {
        const QString name = quoteIdentifier(m_savepoint);
        m_db.exec(QStringLiteral("ROLLBACK TO ") + name);
        m_db.exec(QStringLiteral("RELEASE ") + name);
    } else {
        m_db.rollback();
    }
}
