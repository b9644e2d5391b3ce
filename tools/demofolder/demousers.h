#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class Database;
class RecordIdGenerator;

// One user of the demo folder, with the password it logs in with.
struct DemoUser
{
    QString loginName; // C0
    QString password;  // stored as its hash in C1
    QString rights;    // C2
    QString name;      // C3
    QString extension; // C4
};

namespace DemoUsers {

// An administrator, a supervisor and a user of extension "101", with fixed demo passwords.
std::vector<DemoUser> defaults();
// The row the recorder logs in with automatically at start-up: empty name, empty password,
// rights "Administrator".
DemoUser automaticLogin();

// The login names of `users` that "Users" holds already.
QStringList existing(Database& main, const std::vector<DemoUser>& users);
// Adds the users to "Users" in one transaction, each password stored only as its hash and
// each row keyed by a new record id.
void add(Database& main, RecordIdGenerator& ids, const std::vector<DemoUser>& users);

} // namespace DemoUsers
