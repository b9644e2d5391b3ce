#pragma once

#include <QString>

// Who is logged in. `UserRights` "Fara drepturi" means nobody.
struct CurrentUser
{
    static inline const QString kNobodyName = QStringLiteral("Fara utilizator");
    static inline const QString kNoRights = QStringLiteral("Fara drepturi");

    QString UserName = kNobodyName;
    QString UserRights = kNoRights;
    QString UserExtension;
    // The login name (C0) of the user logged in; what the audit trail records.
    QString UserLogin;

    bool nobody() const { return UserRights == kNoRights; }
    // Who the audit trail names: the login name, or the display name for a user without one
    // (the automatic login).
    QString auditName() const { return UserLogin.isEmpty() ? UserName : UserLogin; }
};
