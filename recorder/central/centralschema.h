#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class PgConnection;

// The central archive's schema on PostgreSQL, kept in the program as numbered migrations, and
// its roles. Everything lives in the schema "calvetra" of the configured database:
//   workstations  one row per workstation and its login role;
//   call_records  one row per call record of a workstation (its "Records"/day archive row),
//                 keyed by workstation, record id and start, partitioned by month of the start,
//                 indexed for the start, the extension and any fragment of the number (pg_trgm);
//   recordings    a workstation's recording: line, start, length, SHA-256 and the audio;
//   audit_rows    a workstation's audit trail rows with their chain hashes.
// Roles (named after the database, so that one cluster can hold several centres):
//   <db>_reader       may read every table;
//   <db>_workstation  may read, and insert and update only rows of its own workstation (row
//                     level security: the workstation whose login role is the session's user);
//                     nothing may be deleted;
//   <db>_ws_<name>    the login role of one workstation, a member of <db>_workstation.
namespace CentralSchema {

// The newest version this program knows.
int knownVersion();
// The server's version; 0 when the schema was never created.
int serverVersion(PgConnection& conn);

struct Upgrade
{
    int from = 0;
    int to = 0;
};
// Creates or upgrades the schema in one transaction (an upgrade never drops a row) and the
// group roles. Throws PgError; throws std::runtime_error when the server's schema is newer than
// this program knows.
Upgrade upgrade(PgConnection& conn, const QString& database);

QString readerRole(const QString& database);
QString workstationGroupRole(const QString& database);
QString workstationLoginRole(const QString& database, const QString& workstation);

// Registers `workstation` with its login role and sets the role's password (sent as a SCRAM
// verifier). The role is created when missing. Returns the login role's name.
QString registerWorkstation(PgConnection& conn, const QString& database, const QString& workstation,
                            const QString& password);

// The partition of call_records that holds `year`/`month` exists after this (a function of the
// schema that the workstation roles may call, so that they need no right to create tables).
void ensureMonth(PgConnection& conn, int year, int month);

} // namespace CentralSchema
