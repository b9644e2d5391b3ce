#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

struct pg_conn;
struct pg_result;

// A failure reported by the PostgreSQL server or by libpq: the message as the server gave it
// (never the connection's password, which libpq does not repeat) and the SQLSTATE, empty for a
// failure of the connection itself.
class PgError : public std::runtime_error
{
public:
    PgError(const std::string& message, QString sqlState)
        : std::runtime_error(message), m_sqlState(std::move(sqlState))
    {}
    const QString& sqlState() const { return m_sqlState; }
    // 42501: the server refused the statement for want of a privilege or by a row policy.
    bool isRefusal() const { return m_sqlState == u"42501"; }

private:
    QString m_sqlState;
};

// The rows of one statement's answer, read by row and column. Values are text as the server
// sends it; bytea columns are asked for in binary (see PgConnection::exec) and read with bytes().
class PgResult
{
public:
    explicit PgResult(pg_result* result);
    PgResult(PgResult&&) noexcept;
    PgResult& operator=(PgResult&&) noexcept;
    ~PgResult();

    int rows() const;
    int columns() const;
    bool isNull(int row, int column) const;
    QString text(int row, int column) const;
    qint64 integer(int row, int column) const;
    QByteArray bytes(int row, int column) const;
    // The number of rows an INSERT, UPDATE or DELETE changed.
    qint64 changed() const;

private:
    pg_result* m_result;
};

// One parameter of a statement: text, or bytes sent in binary (for bytea).
struct PgParam
{
    PgParam(const QString& text) : value(text.toUtf8()) {}
    PgParam(const char* text) : value(text) {}
    PgParam(qint64 number) : value(QByteArray::number(number)) {}
    PgParam(int number) : value(QByteArray::number(number)) {}
    static PgParam null()
    {
        PgParam p{QString()};
        p.isNull = true;
        return p;
    }
    static PgParam text(QByteArray utf8)
    {
        PgParam p{QString()};
        p.value = std::move(utf8);
        return p;
    }
    static PgParam binary(QByteArray bytes)
    {
        PgParam p{QString()};
        p.value = std::move(bytes);
        p.isBinary = true;
        return p;
    }
    QByteArray value;
    bool isNull = false;
    bool isBinary = false;
};

// One connection to a PostgreSQL server through libpq, opened from connection keywords (host,
// port, dbname, user, password, sslmode, sslrootcert, ...). Statements are sent with their
// parameters apart from the text (PQexecParams), so that no value is ever spliced into SQL.
// Every failure throws PgError.
class PgConnection
{
public:
    using Keywords = std::map<QString, QString>;

    explicit PgConnection(const Keywords& keywords);
    PgConnection(PgConnection&&) noexcept;
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // A statement or several separated by ";" without parameters (migrations).
    void execScript(const QString& sql);
    // One statement with $1 … $n. `binaryColumns` asks for every result column in binary,
    // which bytes() reads as it is (text columns are then not readable with text()).
    PgResult exec(const QString& sql, const std::vector<PgParam>& params = {},
                  bool binaryColumns = false);

    // COPY … FROM STDIN with `data` in COPY's text format, sent in pieces; the rows copied.
    qint64 copyIn(const QString& sql, const QByteArray& data);

    // A name quoted as an SQL identifier by libpq ("calvetra_ws_1").
    QString quoteIdentifier(const QString& name) const;
    // A literal quoted by libpq, for the few statements that take no parameters (CREATE ROLE).
    QString quoteLiteral(const QString& text) const;
    // The SCRAM-SHA-256 verifier of `password` for `role`, computed here, so that the password
    // itself never travels in a statement that the server could log.
    QString passwordVerifier(const QString& role, const QString& password) const;

    bool usesTls() const;
    QString serverVersion() const;
    QString user() const;

private:
    void check(pg_result* result) const;
    pg_conn* m_conn;
};

// BEGIN … COMMIT on one connection; a destructor without commit() rolls back.
class PgTransaction
{
public:
    explicit PgTransaction(PgConnection& conn);
    ~PgTransaction();
    void commit();

private:
    PgConnection& m_conn;
    bool m_done = false;
};
