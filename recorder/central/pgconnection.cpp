#include "recorder/central/pgconnection.h"

#include <QtGlobal>
#include <algorithm>
#include <libpq-fe.h>

namespace {

std::string connectionError(pg_conn* conn)
{
    QString message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    if (message.isEmpty())
        message = QStringLiteral("no connection to the server");
    return message.toStdString();
}

} // namespace

PgResult::PgResult(pg_result* result) : m_result(result) {}

PgResult::PgResult(PgResult&& other) noexcept : m_result(other.m_result)
{
    other.m_result = nullptr;
}

PgResult& PgResult::operator=(PgResult&& other) noexcept
{
    if (this != &other) {
        PQclear(m_result);
        m_result = other.m_result;
        other.m_result = nullptr;
    }
    return *this;
}

PgResult::~PgResult()
{
    PQclear(m_result);
}

int PgResult::rows() const
{
    return m_result ? PQntuples(m_result) : 0;
}

int PgResult::columns() const
{
    return m_result ? PQnfields(m_result) : 0;
}

bool PgResult::isNull(int row, int column) const
{
    return PQgetisnull(m_result, row, column) != 0;
}

QString PgResult::text(int row, int column) const
{
    return QString::fromUtf8(PQgetvalue(m_result, row, column), PQgetlength(m_result, row, column));
}

qint64 PgResult::integer(int row, int column) const
{
    return text(row, column).toLongLong();
}

QByteArray PgResult::bytes(int row, int column) const
{
    return QByteArray(PQgetvalue(m_result, row, column), PQgetlength(m_result, row, column));
}

qint64 PgResult::changed() const
{
    return m_result ? QByteArray(PQcmdTuples(m_result)).toLongLong() : 0;
}

PgConnection::PgConnection(const Keywords& keywords)
{
    std::vector<QByteArray> storage;
    storage.reserve(keywords.size() * 2);
    std::vector<const char*> names;
    std::vector<const char*> values;
    for (const auto& [name, value] : keywords) {
        storage.push_back(name.toUtf8());
        names.push_back(storage.back().constData());
        storage.push_back(value.toUtf8());
        values.push_back(storage.back().constData());
    }
    names.push_back(nullptr);
    values.push_back(nullptr);
    m_conn = PQconnectdbParams(names.data(), values.data(), 0);
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const std::string message = connectionError(m_conn);
        PQfinish(m_conn);
        throw PgError(message, QString());
    }
    // Notices (NOTICE: relation already exists, skipping) are the server's chatter, not ours.
    PQsetNoticeProcessor(
        m_conn, [](void*, const char*) {}, nullptr);
}

PgConnection::PgConnection(PgConnection&& other) noexcept : m_conn(other.m_conn)
{
    other.m_conn = nullptr;
}

PgConnection::~PgConnection()
{
    if (m_conn)
        PQfinish(m_conn);
}

void PgConnection::check(pg_result* result) const
{
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return;
    QString message = result ? QString::fromUtf8(PQresultErrorMessage(result)).trimmed()
                             : QString::fromStdString(connectionError(m_conn));
    if (message.isEmpty())
        message = QString::fromStdString(connectionError(m_conn));
    const QString state =
        result ? QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QString();
    PQclear(result);
    throw PgError(message.toStdString(), state);
}

void PgConnection::execScript(const QString& sql)
{
    pg_result* result = PQexec(m_conn, sql.toUtf8().constData());
    check(result);
    PQclear(result);
}

PgResult PgConnection::exec(const QString& sql, const std::vector<PgParam>& params,
                            bool binaryColumns)
{
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    for (const PgParam& p : params) {
        values.push_back(p.isNull ? nullptr : p.value.constData());
        lengths.push_back(int(p.value.size()));
        formats.push_back(p.isBinary ? 1 : 0);
    }
    pg_result* result =
        PQexecParams(m_conn, sql.toUtf8().constData(), int(params.size()), nullptr, values.data(),
                     lengths.data(), formats.data(), binaryColumns ? 1 : 0);
    check(result);
    return PgResult(result);
}

qint64 PgConnection::copyIn(const QString& sql, const QByteArray& data)
{
    pg_result* start = PQexec(m_conn, sql.toUtf8().constData());
    if (PQresultStatus(start) != PGRES_COPY_IN) {
        check(start);
        PQclear(start);
        throw PgError("COPY did not start", QString());
    }
    PQclear(start);
    constexpr qsizetype kPiece = 1 << 20;
    for (qsizetype at = 0; at < data.size(); at += kPiece) {
        const qsizetype size = std::min(kPiece, data.size() - at);
        if (PQputCopyData(m_conn, data.constData() + at, int(size)) != 1)
            throw PgError(connectionError(m_conn), QString());
    }
    if (PQputCopyEnd(m_conn, nullptr) != 1)
        throw PgError(connectionError(m_conn), QString());
    pg_result* result = PQgetResult(m_conn);
    check(result);
    const qint64 rows = QByteArray(PQcmdTuples(result)).toLongLong();
    PQclear(result);
    while ((result = PQgetResult(m_conn)) != nullptr)
        PQclear(result);
    return rows;
}

QString PgConnection::quoteIdentifier(const QString& name) const
{
    const QByteArray utf8 = name.toUtf8();
    char* quoted = PQescapeIdentifier(m_conn, utf8.constData(), size_t(utf8.size()));
    if (!quoted)
        throw PgError(connectionError(m_conn), QString());
    QString text = QString::fromUtf8(quoted);
    PQfreemem(quoted);
    return text;
}

QString PgConnection::quoteLiteral(const QString& text) const
{
    const QByteArray utf8 = text.toUtf8();
    char* quoted = PQescapeLiteral(m_conn, utf8.constData(), size_t(utf8.size()));
    if (!quoted)
        throw PgError(connectionError(m_conn), QString());
    QString result = QString::fromUtf8(quoted);
    PQfreemem(quoted);
    return result;
}

QString PgConnection::passwordVerifier(const QString& role, const QString& password) const
{
    char* verifier = PQencryptPasswordConn(m_conn, password.toUtf8().constData(),
                                           role.toUtf8().constData(), "scram-sha-256");
    if (!verifier)
        throw PgError(connectionError(m_conn), QString());
    QString text = QString::fromLatin1(verifier);
    PQfreemem(verifier);
    return text;
}

bool PgConnection::usesTls() const
{
    return PQsslInUse(m_conn) != 0;
}

QString PgConnection::serverVersion() const
{
    const int v = PQserverVersion(m_conn);
    return QStringLiteral("%1.%2").arg(v / 10000).arg(v % 10000);
}

QString PgConnection::user() const
{
    return QString::fromUtf8(PQuser(m_conn));
}

PgTransaction::PgTransaction(PgConnection& conn) : m_conn(conn)
{
    m_conn.execScript(QStringLiteral("BEGIN"));
}

PgTransaction::~PgTransaction()
{
    if (m_done)
        return;
    try {
        m_conn.execScript(QStringLiteral("ROLLBACK"));
    } catch (const std::exception& e) {
        qWarning("PgTransaction: rollback failed: %s", e.what());
    }
}

void PgTransaction::commit()
{
    m_conn.execScript(QStringLiteral("COMMIT"));
    m_done = true;
}
