#include "recorder/archive/archiveschema.h"
#include "recorder/archive/callrecordwriter.h"
#include "recorder/archive/databaseconnections.h"
#include "recorder/base/eventlog.h"
#include "recorder/core/recorderengine.h"
#include "recorder/instance/endpointentry.h"
#include "recorder/instance/instancecheck.h"
#include "shared/database.h"
#include "tests/support/damageddatabase.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(RecorderEngineGuardTest, TheCloseReleasesTheEntrySoThatARestartedRecorderIsNoDuplicate)
{
    TestProgramFolder folder;
    folder.createMainDatabase();
    ManualClock clock;
    RecorderEngine engine(clock, folder.path(), {});
    QString error;
    ASSERT_TRUE(engine.create(&error)) << qPrintable(error);
    TAppDubluServer* server = engine.instanceServer();
    ASSERT_NE(server, nullptr);
    server->Start();
    const InstancePlace place = InstancePlace::forProgramFolder(folder.path(), &error);
    const EndpointEntry key(place, InstanceCheck::kIDApp);
    EXPECT_EQ(key.read(InstanceCheck::kNumeApp), server->AppHandle());
    const QString endpoint = place.directory + server->AppHandle();
    EXPECT_TRUE(QFile::exists(endpoint));

    engine.core().FormClose();
    EXPECT_EQ(engine.instanceServer(), nullptr);
    EXPECT_FALSE(key.exists(InstanceCheck::kNumeApp));
    EXPECT_FALSE(QFile::exists(endpoint)) << "nobody answers a probe any more";
}

TEST(RecorderEngineGuardTest, ASecondRecorderOfTheFolderDoesNotRunWhileTheFirstHoldsItsLock)
{
    TestProgramFolder folder;
    folder.createMainDatabase();
    ManualClock clock;
    auto first =
        std::make_unique<RecorderEngine>(clock, folder.path(), std::function<QStringList()>());
    QString error;
    ASSERT_TRUE(first->create(&error)) << qPrintable(error);
    const QByteArray mainBefore = [&] {
        QFile f(folder.mainDatabase());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    RecorderEngine second(clock, folder.path(), {});
    EXPECT_FALSE(second.create(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("Calvetra.lock"))) << qPrintable(error);
    EXPECT_EQ(second.instanceServer(), nullptr) << "no endpoint, no entry of its own";
    QFile main(folder.mainDatabase());
    ASSERT_TRUE(main.open(QIODevice::ReadOnly));
    EXPECT_EQ(main.readAll(), mainBefore) << "the second wrote into the main database";

    // The first ends: the folder is free for the next.
    first.reset();
    RecorderEngine next(clock, folder.path(), {});
    EXPECT_TRUE(next.create(&error)) << qPrintable(error);
}

// The running recorder on a main database that is damaged past its first page: the damage
// shows only when a statement meets it, and must reach the repair then.
class DamagedMainDatabaseTest : public ::testing::Test
{
protected:
    void start(DamagedTable table)
    {
        makeDamagedMainDatabase(folder.mainDatabase(), table);
        QString error;
        ASSERT_TRUE(engine.create(&error)) << qPrintable(error);
    }

    int repairEvents()
    {
        int n = 0;
        for (const QString& line : engine.core().events().lines())
            n += line.contains(QStringLiteral("Database repaired: ")) ? 1 : 0;
        return n;
    }

    TestProgramFolder folder;
    ManualClock clock{QDateTime(QDate(2024, 3, 14), QTime(10, 0))};
    RecorderEngine engine{clock, folder.path(), {}};
};

TEST_F(DamagedMainDatabaseTest, SettingsThatMeetTheDamageAreReadAgainAfterTheRepair)
{
    start(DamagedTable::Parameters);
    RecorderCore& core = engine.core();
    core.ApplicationEvents1Idle();
    core.TMStartTimer();
    ASSERT_TRUE(core.StartupDone);
    // Stored as 300; a read that failed would have left the start value 200.
    EXPECT_EQ(core.config().monitorRows, 300);
    EXPECT_EQ(repairEvents(), 1);
    EXPECT_EQ(core.connections().main.selectValue(QStringLiteral("PRAGMA quick_check"))->toString(),
              QStringLiteral("ok"));
}

TEST_F(DamagedMainDatabaseTest, ARowWrittenIntoTheDamagedLiveTableIsStoredAfterTheRepair)
{
    start(DamagedTable::Records);
    CallRecordRow row;
    row.c1 = QDate(2024, 3, 14);
    row.c2 = QTime(10, 0, 5);
    row.c3 = QStringLiteral("105");
    row.cnp = QStringLiteral("9%1").arg(1, 24, 10, QChar(u'0'));
    EXPECT_TRUE(engine.writer().putLive(row));
    engine.writer().finish();

    Database& main = engine.core().connections().main;
    EXPECT_EQ(
        main.selectValue(QStringLiteral("SELECT C3 FROM \"Records\" WHERE CNP = ?"), {row.cnp})
            .value_or(QVariant())
            .toString(),
        QStringLiteral("105"));
    EXPECT_EQ(repairEvents(), 1);
}

} // namespace
