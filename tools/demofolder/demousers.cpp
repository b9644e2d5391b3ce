#include "tools/demofolder/demousers.h"

#include "recorder/archive/archiveschema.h"
#include "recorder/archive/recordids.h"
#include "shared/database.h"
#include "shared/passwordhash.h"
#include "shared/tablelayout.h"

#include <QStringList>

namespace DemoUsers {

std::vector<DemoUser> defaults()
{
    return {
        {QStringLiteral("admin"),
         QStringLiteral("demo-admin"),
         QStringLiteral("Administrator"),
         QStringLiteral("Ana Marinescu"),
         {}},
        {QStringLiteral("supervizor"),
         QStringLiteral("demo-supervizor"),
         QStringLiteral("Supervisor"),
         QStringLiteral("Radu Ionescu"),
         {}},
        {QStringLiteral("operator"), QStringLiteral("demo-operator"), QStringLiteral("User"),
         QStringLiteral("Maria Popa"), QStringLiteral("101")},
    };
}

DemoUser automaticLogin()
{
    return {{}, {}, QStringLiteral("Administrator"), QStringLiteral("Administrator"), {}};
}

QStringList existing(Database& main, const std::vector<DemoUser>& users)
{
    QStringList found;
    for (const DemoUser& user : users) {
        // A name stored as NULL is the empty name, as the login reads it.
        if (main.selectValue(QStringLiteral("SELECT 1 FROM ") +
                                 quoteIdentifier(ArchiveSchema::kUsersTable) +
                                 QStringLiteral(" WHERE coalesce(C0, '') = ?"),
                             {user.loginName}))
            found << user.loginName;
    }
    return found;
}

void add(Database& main, RecordIdGenerator& ids, const std::vector<DemoUser>& users)
{
    Transaction t(main);
    for (const DemoUser& user : users) {
        main.exec(QStringLiteral("INSERT INTO ") + quoteIdentifier(ArchiveSchema::kUsersTable) +
                      QStringLiteral(" (C0, C1, C2, C3, C4, C5, CNP) VALUES (?, ?, ?, ?, ?, 0, ?)"),
                  {user.loginName, PasswordHash::hash(user.password), user.rights, user.name,
                   user.extension, ids.CodRec()});
    }
    t.commit();
}

} // namespace DemoUsers
