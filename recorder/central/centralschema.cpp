#include "recorder/central/centralschema.h"

#include "recorder/central/centralconfig.h"
#include "recorder/central/centralmigrations.h"
#include "recorder/central/pgconnection.h"

#include <QDate>

namespace CentralSchema {

namespace {

// Creates a role without login when it does not exist yet.
void ensureGroupRole(PgConnection& conn, const QString& role)
{
    const PgResult found =
        conn.exec(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = $1"), {role});
    if (found.rows() == 0)
        conn.execScript(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(conn.quoteIdentifier(role)));
}

} // namespace

int knownVersion()
{
    return int(centralMigrations().size());
}

int serverVersion(PgConnection& conn)
{
    const PgResult table =
        conn.exec(QStringLiteral("SELECT to_regclass('calvetra.schema_version') IS NOT NULL"));
    if (table.text(0, 0) != u"t")
        return 0;
    const PgResult version =
        conn.exec(QStringLiteral("SELECT coalesce(max(version), 0) FROM calvetra.schema_version"));
    return int(version.integer(0, 0));
}

QString readerRole(const QString& database)
{
    return centralRoleName(database, 40) + QStringLiteral("_reader");
}

QString workstationGroupRole(const QString& database)
{
    return centralRoleName(database, 40) + QStringLiteral("_workstation");
}

QString workstationLoginRole(const QString& database, const QString& workstation)
{
    return centralRoleName(database, 24) + QStringLiteral("_ws_") +
           centralRoleName(workstation, 32);
}

Upgrade upgrade(PgConnection& conn, const QString& database)
{
    const QString reader = readerRole(database);
    const QString workstation = workstationGroupRole(database);
    PgTransaction t(conn);
    // Two administrators running init at once take turns.
    conn.exec(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('calvetra.upgrade'))"));
    ensureGroupRole(conn, reader);
    ensureGroupRole(conn, workstation);
    conn.execScript(QStringLiteral("CREATE SCHEMA IF NOT EXISTS calvetra;"
                                   "CREATE TABLE IF NOT EXISTS calvetra.schema_version ("
                                   " version integer PRIMARY KEY,"
                                   " applied timestamptz NOT NULL DEFAULT now())"));
    Upgrade u;
    u.from = serverVersion(conn);
    if (u.from > knownVersion())
        throw std::runtime_error(
            QStringLiteral("the server's central schema is version %1, newer than this "
                           "program's %2: upgrade the program first")
                .arg(u.from)
                .arg(knownVersion())
                .toStdString());
    const std::vector<QString>& migrations = centralMigrations();
    for (int version = u.from + 1; version <= knownVersion(); ++version) {
        QString sql = migrations[size_t(version - 1)];
        sql.replace(QStringLiteral("{reader}"), conn.quoteIdentifier(reader));
        sql.replace(QStringLiteral("{workstation}"), conn.quoteIdentifier(workstation));
        conn.execScript(sql);
        conn.exec(QStringLiteral("INSERT INTO calvetra.schema_version (version) VALUES ($1)"),
                  {version});
    }
    u.to = knownVersion();
    // The months around today exist from the start; later ones are made as rows arrive.
    const QDate today = QDate::currentDate();
    for (int offset = -1; offset <= 1; ++offset) {
        const QDate month = today.addMonths(offset);
        ensureMonth(conn, month.year(), month.month());
    }
    t.commit();
    return u;
}

QString registerWorkstation(PgConnection& conn, const QString& database, const QString& workstation,
                            const QString& password)
{
    const QString login = workstationLoginRole(database, workstation);
    const QString quoted = conn.quoteIdentifier(login);
    const QString verifier = conn.quoteLiteral(conn.passwordVerifier(login, password));
    PgTransaction t(conn);
    const PgResult found =
        conn.exec(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = $1"), {login});
    if (found.rows() == 0)
        conn.execScript(QStringLiteral("CREATE ROLE %1 LOGIN").arg(quoted));
    conn.execScript(
        QStringLiteral("ALTER ROLE %1 LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE INHERIT "
                       "PASSWORD %2")
            .arg(quoted, verifier));
    conn.execScript(QStringLiteral("GRANT %1 TO %2")
                        .arg(conn.quoteIdentifier(workstationGroupRole(database)), quoted));
    conn.exec(QStringLiteral("INSERT INTO calvetra.workstations (name, login_role) VALUES ($1, $2) "
                             "ON CONFLICT (name) DO UPDATE SET login_role = excluded.login_role"),
              {workstation, login});
    t.commit();
    return login;
}

void ensureMonth(PgConnection& conn, int year, int month)
{
    conn.exec(QStringLiteral("SELECT calvetra.ensure_month($1::date)"),
              {QDate(year, month, 1).toString(Qt::ISODate)});
}

} // namespace CentralSchema
