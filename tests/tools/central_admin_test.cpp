#include "recorder/central/centralconfig.h"
#include "shared/database.h"
#include "shared/settingsstore.h"
#include "tests/support/pgcluster.h"
#include "tests/support/programrun.h"
#include "tests/support/testprogramfolder.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

const QString kAdmin = QStringLiteral(CALVETRA_PROGRAM_DIR "/calvetra-admin");

// calvetra-admin central init and status on a program folder against the test cluster.
class CentralAdminTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createMainDatabase();
        Database main(QStringLiteral("CentralAdminTest"), TestProgramFolder::key());
        main.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
        SettingsStore settings(main);
        ASSERT_TRUE(db.socketConfig(QStringLiteral("Post 1")).store(settings));
        // Off by default, until the operator turns it on.
        ASSERT_TRUE(
            settings.SetParam_Boolean(QString::fromLatin1(CentralConfig::kEnabledSetting), false));
    }
    ProgramRun admin(QStringList args)
    {
        args.prepend(folder.path());
        args.prepend(QStringLiteral("--program-folder"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CALVETRA_DB_PASSWORD"), TestProgramFolder::kPassword);
        return runProgram(kAdmin, args, {}, 60000, env);
    }
    ProgramRun init()
    {
        return admin({QStringLiteral("central"), QStringLiteral("init"),
                      QStringLiteral("--admin-user"), PgCluster::get().superuser});
    }
    void setString(const char* name, const QString& value)
    {
        const ProgramRun run = admin(
            {QStringLiteral("set"), QStringLiteral("string"), QString::fromLatin1(name), value});
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    }
    QByteArray mainDatabaseText()
    {
        const ProgramRun run = admin({QStringLiteral("sql"), folder.mainDatabase(),
                                      QStringLiteral("SELECT * FROM \"Parameters\"")});
        return run.out;
    }

    PgTestDatabase db;
    TestProgramFolder folder;
};

TEST_F(CentralAdminTest, InitRegistersTheWorkstationAndStatusReachesItOverSocketAndTls)
{
    const ProgramRun first = init();
    ASSERT_EQ(first.exitCode, 0) << first.err.constData() << first.out.constData();
    EXPECT_TRUE(first.out.contains("schema version 0 -> 1")) << first.out.constData();

    const QString password = CentralPassword::load(folder.dataFolder());
    struct stat st
    {};
    ASSERT_EQ(
        ::stat(QFile::encodeName(CentralPassword::path(folder.dataFolder())).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The password is in its file only: not in the settings, not in anything the tool said.
    EXPECT_FALSE(mainDatabaseText().contains(password.toUtf8()));
    EXPECT_FALSE(first.out.contains(password.toUtf8()));
    EXPECT_FALSE(first.err.contains(password.toUtf8()));

    const ProgramRun socket = admin({QStringLiteral("central"), QStringLiteral("status")});
    EXPECT_EQ(socket.exitCode, 0) << socket.out.constData();
    EXPECT_TRUE(socket.out.contains("central archive: off")) << socket.out.constData();
    EXPECT_TRUE(socket.out.contains("schema version: 1 (this program: 1)"));
    EXPECT_TRUE(socket.out.contains("registered: yes"));
    EXPECT_TRUE(socket.out.contains("backlog: 0 entries"));

    // A second init keeps the schema and gives the workstation a new password.
    const ProgramRun second = init();
    ASSERT_EQ(second.exitCode, 0) << second.err.constData();
    EXPECT_TRUE(second.out.contains("the schema is at version 1")) << second.out.constData();
    EXPECT_NE(CentralPassword::load(folder.dataFolder()), password);
    EXPECT_EQ(admin({QStringLiteral("central"), QStringLiteral("status")}).exitCode, 0);

    // The same workstation role over TLS on loopback, checked against the test CA.
    setString(CentralConfig::kHostSetting, QStringLiteral("localhost"));
    setString(CentralConfig::kCaFileSetting, PgCluster::get().caFile);
    const ProgramRun tls = admin({QStringLiteral("central"), QStringLiteral("status")});
    EXPECT_EQ(tls.exitCode, 0) << tls.out.constData();
    EXPECT_TRUE(tls.out.contains(", TLS\n")) << tls.out.constData();
    EXPECT_FALSE(tls.out.contains(password.toUtf8()));
}

TEST_F(CentralAdminTest, StatusNamesWhatIsWrongWithoutHanging)
{
    ASSERT_EQ(init().exitCode, 0);
    struct Case
    {
        const char* name;
        std::function<void()> breakIt;
        int exitCode;
        const char* says;
    };
    const QString passwordFile = CentralPassword::path(folder.dataFolder());
    const Case cases[] = {
        {"a remote host without verify-full",
         [&] {
             setString(CentralConfig::kHostSetting, QStringLiteral("192.0.2.1"));
             setString(CentralConfig::kTlsModeSetting, QStringLiteral("require"));
         },
         2, "must be verify-full"},
        {"no server on the port",
         [&] {
             setString(CentralConfig::kHostSetting, QStringLiteral("127.0.0.1"));
             setString(CentralConfig::kTlsModeSetting, QStringLiteral("verify-full"));
             admin({QStringLiteral("set"), QStringLiteral("integer"),
                    QString::fromLatin1(CentralConfig::kPortSetting), QStringLiteral("1")});
         },
         3, "failed: connection to server"},
        {"a password file others can read",
         [&] { ::chmod(QFile::encodeName(passwordFile).constData(), 0644); }, 3, "mode 0600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.breakIt();
        const ProgramRun run = admin({QStringLiteral("central"), QStringLiteral("status")});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out.constData();
        EXPECT_TRUE(run.out.contains(c.says)) << run.out.constData();
    }
}

} // namespace
