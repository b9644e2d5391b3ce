#include "shared/passwordhash.h"

#include <gtest/gtest.h>

namespace {

TEST(PasswordHashTest, StoredFormFitsTheColumnAndVerifiesOnlyThePassword)
{
    const QString stored = PasswordHash::hash(QStringLiteral("correct horse"));
    EXPECT_LE(stored.size(), 50);
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$pbkdf2$")));
    EXPECT_TRUE(PasswordHash::isHashForm(stored));
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("correct horse"), stored));
    EXPECT_FALSE(PasswordHash::verify(QStringLiteral("correct horsE"), stored));
    // A fresh salt every time.
    EXPECT_NE(PasswordHash::hash(QStringLiteral("correct horse")), stored);
}

TEST(PasswordHashTest, AnythingElseIsAPasswordKeptAsTyped)
{
    for (const QString& typed : {QString(), QStringLiteral("1234"), QStringLiteral("$pbkdf2$"),
                                 QStringLiteral("$pbkdf2$abc$def")}) {
        SCOPED_TRACE(typed.toStdString());
        EXPECT_FALSE(PasswordHash::isHashForm(typed));
        EXPECT_TRUE(PasswordHash::verify(typed, typed));
        EXPECT_FALSE(PasswordHash::verify(typed + u'x', typed));
    }
}

} // namespace
