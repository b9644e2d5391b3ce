#include "recorder/central/centralconfig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

TEST(CentralConfigTest, TlsIsRequiredWithVerifyFullExceptOnASocketOrLoopback)
{
    struct Case
    {
        const char* name;
        const char* host;
        const char* mode;
        const char* caFile;
        bool usable;
    };
    const Case cases[] = {
        {"default socket", "", "disable", "", true},
        {"socket folder", "/run/postgresql", "disable", "", true},
        {"localhost", "localhost", "disable", "", true},
        {"loopback v4", "127.0.0.5", "prefer", "", true},
        {"loopback v6", "::1", "require", "", true},
        {"remote, verify-full and CA", "archive.centre.lan", "verify-full", "/etc/ca.crt", true},
        {"remote address, verify-full and CA", "10.1.2.3", "verify-full", "/etc/ca.crt", true},
        {"remote without TLS", "archive.centre.lan", "disable", "", false},
        {"remote, TLS without checking the name", "10.1.2.3", "verify-ca", "/etc/ca.crt", false},
        {"remote, require", "10.1.2.3", "require", "/etc/ca.crt", false},
        {"remote, verify-full without CA", "archive.centre.lan", "verify-full", "", false},
        {"a name that only starts like loopback", "127.0.0.1.evil.example", "disable", "", false},
        {"unknown mode, even local", "localhost", "verify-all", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CentralConfig config;
        config.host = QString::fromLatin1(c.host);
        config.tlsMode = QString::fromLatin1(c.mode);
        config.caFile = QString::fromLatin1(c.caFile);
        EXPECT_EQ(!config.problem().has_value(), c.usable)
            << config.problem().value_or(QString()).toStdString();
    }
}

TEST(CentralConfigTest, KeywordsCarryTheCheckedTlsAndNeverAnEmptyPassword)
{
    CentralConfig config;
    config.host = QStringLiteral("archive.centre.lan");
    config.caFile = QStringLiteral("/etc/calvetra/ca.crt");
    config.database = QStringLiteral("centre");
    const auto withPassword = config.keywords(QStringLiteral("centre_ws_1"), QStringLiteral("pw"));
    EXPECT_EQ(withPassword.at(QStringLiteral("sslmode")), u"verify-full");
    EXPECT_EQ(withPassword.at(QStringLiteral("sslrootcert")), u"/etc/calvetra/ca.crt");
    EXPECT_EQ(withPassword.at(QStringLiteral("password")), u"pw");
    EXPECT_FALSE(config.keywords(QStringLiteral("admin"), QString()).contains(u"password"_qs));
    EXPECT_FALSE(config.describe().contains(u"pw"_qs));
}

TEST(CentralConfigTest, RoleNamesAreLowerCaseIdentifiersWithinTheirLength)
{
    EXPECT_EQ(centralRoleName(QStringLiteral("Post 3/Dispecer")), u"post_3_dispecer");
    EXPECT_EQ(centralRoleName(QStringLiteral("  --Ţară--  ")), u"ar");
    EXPECT_EQ(centralRoleName(QStringLiteral("7")), u"w7");
    EXPECT_EQ(centralRoleName(QStringLiteral("///")), u"w");
    EXPECT_EQ(centralRoleName(QString(100, u'a'), 24).size(), 24);
}

class CentralPasswordTest : public ::testing::Test
{
protected:
    QString mode() const
    {
        struct stat st
        {};
        ::stat(QFile::encodeName(CentralPassword::path(dir.path())).constData(), &st);
        return QString::number(st.st_mode & 07777, 8);
    }
    QTemporaryDir dir;
};

TEST_F(CentralPasswordTest, StoredPrivateAndReadBack)
{
    QString error;
    ASSERT_TRUE(CentralPassword::store(dir.path(), QStringLiteral("Zq9-x_1"), &error))
        << error.toStdString();
    EXPECT_EQ(mode(), u"600");
    EXPECT_EQ(CentralPassword::load(dir.path()), u"Zq9-x_1");
    // A new password replaces the old one whole.
    ASSERT_TRUE(CentralPassword::store(dir.path(), QStringLiteral("second"), &error))
        << error.toStdString();
    EXPECT_EQ(CentralPassword::load(dir.path()), u"second");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).join(u','), u"central.conf");
}

TEST_F(CentralPasswordTest, AFileOthersCanReadOrNoFileIsRefusedWithItsName)
{
    try {
        CentralPassword::load(dir.path());
        ADD_FAILURE() << "a missing password file gave a password";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(u"central.conf"_qs)) << e.what();
    }
    ASSERT_TRUE(CentralPassword::store(dir.path(), QStringLiteral("pw"), nullptr));
    ::chmod(QFile::encodeName(CentralPassword::path(dir.path())).constData(), 0644);
    try {
        CentralPassword::load(dir.path());
        ADD_FAILURE() << "a password file readable by others was used";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(u"0600"_qs)) << e.what();
    }
    QFile::remove(CentralPassword::path(dir.path()));
    QFile file(CentralPassword::path(dir.path()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("; no password line\n");
    file.close();
    ::chmod(QFile::encodeName(CentralPassword::path(dir.path())).constData(), 0600);
    EXPECT_THROW(CentralPassword::load(dir.path()), std::runtime_error);
}

} // namespace
