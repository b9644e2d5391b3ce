#pragma once

#include "shared/databasekey.h"
#include "tools/admin/admincommands.h"

#include <QString>
#include <functional>

class Database;

// What the commands of calvetra-admin share: the program folder's paths and key, passwords
// read or made, and changes stored with their audit row.

QString dataFolder(const AdminContext& ctx);
QString mainDatabasePath(const AdminContext& ctx);
DatabaseKey loadKey(const AdminContext& ctx);
// 24 characters of base64url from 18 random bytes.
QString generatedPassword();
// The first line of `path` ("-": standard input), without its line break; throws when it
// cannot be read or is empty.
QString readPasswordFile(AdminContext& ctx, const QString& path);
// Who made a change through this tool, as its audit row names them: the tool and the system
// user it runs as (and, under sudo, the user who asked for it).
QString auditUser();
// A change of the main database and its audit row, stored together: `change` runs inside
// the transaction, and the row is witnessed once both are committed. False when the change
// or its row could not be stored; nothing of either is then kept.
bool changeWithAuditRow(Database& db, const QString& action, const QString& object,
                        const std::function<bool()>& change);
