#include "recorder/users/usersstore.h"

#include "recorder/archive/archiveschema.h"
#include "recorder/users/rights.h"
#include "shared/database.h"
#include "shared/passwordhash.h"

#include <QByteArray>
#include <algorithm>
#include <exception>

namespace {

// Equal texts, in a time that depends only on their lengths.
bool sameTextConstantTime(const QString& a, const QString& b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    const qsizetype n = std::max(x.size(), y.size());
    unsigned difference = x.size() == y.size() ? 0U : 1U;
    for (qsizetype i = 0; i < n; ++i) {
        const auto cx = static_cast<unsigned char>(i < x.size() ? x[i] : 0);
        const auto cy = static_cast<unsigned char>(i < y.size() ? y[i] : 0);
        difference |= static_cast<unsigned>(cx ^ cy);
    }
    return difference == 0;
}

bool passwordMatches(const QString& password, const QString& stored)
{
    if (PasswordHash::isHashForm(stored))
        return PasswordHash::verify(password, stored);
    return sameTextConstantTime(password, stored);
}

// A name that has no row costs one hash as well, so that the time of a failed login does not
// tell whether the name exists.
void spendOneHash(const QString& password)
{
    static const QString reference = PasswordHash::hash(QStringLiteral("no such user"));
    (void)PasswordHash::verify(password, reference);
}

} // namespace

namespace {

bool rowQualifies(const QString& rights, UsersStore::Qualifies qualifies)
{
    switch (qualifies) {
    case UsersStore::Qualifies::AnyRow:
        return true;
    case UsersStore::Qualifies::WithRights:
        return rightsFlagsOf(rights).any();
    case UsersStore::Qualifies::Administrator:
        return rights == kRightsAdministrator;
    }
    return false;
}

} // namespace

std::optional<UserRecord> UsersStore::lookup(const QString& name, const QString& password,
                                             Qualifies qualifies)
{
    try {
        const auto rows = m_db.select(QStringLiteral("SELECT rowid, C0, C1, C2, C3, C4 FROM \"%1\" "
                                                     "WHERE IFNULL(C0, '') = ? ORDER BY rowid")
                                          .arg(ArchiveSchema::kUsersTable),
                                      {name});
        if (rows.empty())
            spendOneHash(password);
        for (const QVariantList& row : rows) {
            const QString stored = row[2].toString();
            if (!passwordMatches(password, stored) || !rowQualifies(row[3].toString(), qualifies))
                continue;
            if (!PasswordHash::isHashForm(stored))
                upgradeTypedPassword(row[0].toLongLong(), stored, password);
            return UserRecord{row[1].toString(), row[3].toString(), row[4].toString(),
                              row[5].toString()};
        }
    } catch (const std::exception& e) {
        qWarning("looking up a user in the users table: %s", e.what());
    }
    return std::nullopt;
}

void UsersStore::upgradeTypedPassword(qint64 rowId, const QString& typed, const QString& password)
{
    try {
        m_db.exec(QStringLiteral("UPDATE \"%1\" SET C1 = ? WHERE rowid = ? AND IFNULL(C1, '') = ?")
                      .arg(ArchiveSchema::kUsersTable),
                  {PasswordHash::hash(password), rowId, typed});
    } catch (const std::exception& e) {
        qWarning("storing the hash of a typed password in the users table (row %lld): %s",
                 static_cast<long long>(rowId), e.what());
    }
}
