#pragma once

#include <QString>
#include <optional>

class Database;

// One user as the login sees it: everything of a "Users" row but the password.
struct UserRecord
{
    QString loginName; // C0
    QString rights;    // C2
    QString name;      // C3, the display name
    QString extension; // C4
};

// The users of the main database's "Users" table, as far as the login needs them.
//
// The name is always bound as a parameter. A stored password in the salted hash form is
// checked with PasswordHash (its comparison takes the same time whatever the bytes); one kept
// as typed, from an older database, is compared as text in constant time too, and is replaced
// by its hash after it matched. The password is never written to a warning or returned.
class UsersStore
{
public:
    explicit UsersStore(Database& mainDatabase) : m_db(mainDatabase) {}

    // Which of the rows whose name and password match the lookup takes.
    enum class Qualifies
    {
        AnyRow,        // the first, whatever its rights
        WithRights,    // the first whose C2 is one of the three rights texts
        Administrator, // the first whose C2 is "Administrator"
    };

    // The credential lookup: of the rows whose C0 equals `name`, in table order, the first
    // whose password verifies against `password` and that `qualifies`; nullopt when none does,
    // or when the table cannot be read (a warning says why). A name stored as NULL counts as
    // an empty name. A row that matches but does not qualify is passed over, so that an older
    // row without rights never hides the user's own row.
    std::optional<UserRecord> lookup(const QString& name, const QString& password,
                                     Qualifies qualifies = Qualifies::AnyRow);

private:
    // Stores the hash of `password` in place of the typed password of row `rowId`, unless
    // the row changed in the meantime. A failure leaves the row as it was, with a warning.
    void upgradeTypedPassword(qint64 rowId, const QString& typed, const QString& password);

    Database& m_db;
};
