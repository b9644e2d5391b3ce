#include "tools/admin/readingauthorizer.h"

#include <QStringList>
#include <sqlcipher/sqlite3.h>

namespace {

// Pragmas that only report on the file, whatever their argument.
bool isReportingPragma(const QString& name)
{
    static const QStringList names = {
        QStringLiteral("table_info"),       QStringLiteral("index_list"),
        QStringLiteral("index_info"),       QStringLiteral("index_xinfo"),
        QStringLiteral("foreign_key_list"), QStringLiteral("database_list"),
        QStringLiteral("quick_check"),      QStringLiteral("integrity_check"),
        QStringLiteral("cipher_version"),
    };
    return names.contains(name.toLower());
}

// Functions that could reach beyond reading: loading code, copying a database out.
bool isRefusedFunction(const QString& name)
{
    static const QStringList names = {QStringLiteral("load_extension"),
                                      QStringLiteral("sqlcipher_export"),
                                      QStringLiteral("fts3_tokenizer")};
    return names.contains(name.toLower());
}

QString actionName(int action)
{
    switch (action) {
    case SQLITE_INSERT:
        return QStringLiteral("INSERT");
    case SQLITE_UPDATE:
        return QStringLiteral("UPDATE");
    case SQLITE_DELETE:
        return QStringLiteral("DELETE");
    case SQLITE_ATTACH:
        return QStringLiteral("ATTACH");
    case SQLITE_DETACH:
        return QStringLiteral("DETACH");
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        return QStringLiteral("a transaction");
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TEMP_TRIGGER:
        return QStringLiteral("CREATE");
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VTABLE:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_DROP_TEMP_TRIGGER:
        return QStringLiteral("DROP");
    case SQLITE_ALTER_TABLE:
        return QStringLiteral("ALTER TABLE");
    case SQLITE_REINDEX:
        return QStringLiteral("REINDEX");
    case SQLITE_ANALYZE:
        return QStringLiteral("ANALYZE");
    case SQLITE_PRAGMA:
        return QStringLiteral("PRAGMA");
    case SQLITE_FUNCTION:
        return QStringLiteral("the function");
    default:
        return QStringLiteral("action %1").arg(action);
    }
}

} // namespace

ReadingAuthorizer::ReadingAuthorizer(sqlite3* db) : m_db(db)
{
    sqlite3_set_authorizer(m_db, &ReadingAuthorizer::authorize, this);
}

ReadingAuthorizer::~ReadingAuthorizer()
{
    sqlite3_set_authorizer(m_db, nullptr, nullptr);
}

int ReadingAuthorizer::authorize(void* self, int action, const char* first, const char* second,
                                 const char*, const char*)
{
    const QString a = QString::fromUtf8(first);
    const QString b = QString::fromUtf8(second);
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        // The function's name comes second.
        if (!isRefusedFunction(b))
            return SQLITE_OK;
        break;
    case SQLITE_PRAGMA:
        if (isReportingPragma(a))
            return SQLITE_OK;
        break;
    default:
        break;
    }
    QString what = actionName(action);
    const bool schemaTable = a.startsWith(QStringLiteral("sqlite_"), Qt::CaseInsensitive) &&
                             a.endsWith(QStringLiteral("master"), Qt::CaseInsensitive);
    if ((action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE) &&
        schemaTable)
        what = QStringLiteral("a change of the schema (CREATE, DROP, ALTER)");
    else if (action == SQLITE_PRAGMA)
        what += u' ' + a.toLower();
    else if (action == SQLITE_FUNCTION)
        what += u' ' + b;
    else if (!a.isEmpty() && action != SQLITE_TRANSACTION && action != SQLITE_SAVEPOINT)
        what += u' ' + a;
    // The first refusal names what the statement was about (a CREATE goes on to ask for the
    // INSERT into the schema).
    auto* authorizer = static_cast<ReadingAuthorizer*>(self);
    if (authorizer->m_refusal.isEmpty())
        authorizer->m_refusal = what;
    return SQLITE_DENY;
}

bool ReadingAuthorizer::hasSeveralStatements(sqlite3* db, const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* first = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &first, &tail) !=
        SQLITE_OK) {
        sqlite3_finalize(first);
        return false; // the error shows when the statement itself is prepared
    }
    sqlite3_finalize(first);
    if (!tail || !*tail)
        return false;
    // Only spaces and comments after the first statement prepare to no statement.
    sqlite3_stmt* second = nullptr;
    const int rc = sqlite3_prepare_v2(db, tail, -1, &second, nullptr);
    const bool several = rc != SQLITE_OK || second != nullptr;
    sqlite3_finalize(second);
    return several;
}
