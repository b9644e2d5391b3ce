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

    bool nobody() const { return UserRights == kNoRights; }
};
