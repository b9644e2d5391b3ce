#pragma once

#include <QString>
#include <optional>

// The heads of the audit trail, witnessed outside the main database: each new head (the row's
// number, its hash and its time) is appended to the line-per-row file "audit-heads.log" beside
// the database, opened append-only and owner-only, and sent to the system log (syslog(3), which
// the journal keeps). Somebody holding the database key can rewrite the chain and its head
// setting so that the chain is whole again; the heads witnessed before no longer fit it.
namespace AuditWitness {

inline const QString kFileName = QStringLiteral("audit-heads.log");

struct Head
{
    qint64 seq = 0;
    QString hash;
    QString time; // "yyyy-MM-dd hh:mm:ss"
};

// "audit-heads.log" in the folder of the database file `databasePath`; empty for a database
// in memory.
QString fileBeside(const QString& databasePath);

// Appends the line "<seq> <hash> <time>" to `file` (created 0600, never through a link, one
// write of the whole line, flushed to disk) and sends the same head to the system log, naming
// `databasePath`. False, with a warning, when the file could not be written; the system log
// is written either way.
bool witness(const QString& file, const QString& databasePath, const Head& head);

// One line of the file; nullopt for anything but "<seq> <64 hex digits> <date> <time>".
std::optional<Head> parseLine(const QString& line);

} // namespace AuditWitness
