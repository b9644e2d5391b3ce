#include "recorder/archive/archiveschema.h"
#include "recorder/archive/databaseconnections.h"
#include "recorder/core/recordercore.h"
#include "shared/database.h"
#include "shared/settingsstore.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

TEST(RecorderCoreTest, WithoutTheMainDatabaseItRefusesToRunAndSaysWhy)
{
    TestProgramFolder folder;
    ManualClock clock;
    RecorderCore core(clock, folder.path());
    QString error;
    EXPECT_FALSE(core.FormCreate(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("MainDatabase.dbe"))) << qPrintable(error);
    EXPECT_FALSE(QFile::exists(folder.mainDatabase()));
}

class StartedCoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createMainDatabase();
        QString error;
        ASSERT_TRUE(core.FormCreate(&error)) << qPrintable(error);
    }

    TestProgramFolder folder;
    ManualClock clock{QDateTime(QDate(2024, 10, 31), QTime(23, 59, 59))};
    RecorderCore core{clock, folder.path()};
};

TEST_F(StartedCoreTest, CreationMakesTheFoldersAndStartsWithNobodyLoggedIn)
{
    for (const char* name : {"Records", "Messages", "Temp"})
        EXPECT_TRUE(QDir(folder.path() + QString::fromLatin1(name)).exists()) << name;
    EXPECT_TRUE(core.user().nobody());
    EXPECT_EQ(core.user().UserName, QStringLiteral("Fara utilizator"));
    EXPECT_EQ(core.config().monitorRows, 200);
}

TEST_F(StartedCoreTest, StartupSequenceRunsOnceAfterTheFirstIdle)
{
    int runs = 0;
    core.startup().add(StartupStep::EnableTimers, [&] { ++runs; });
    QFile(core.folders().TempFolder + QStringLiteral("Temp_old.wav")).open(QIODevice::WriteOnly);
    QFile(core.folders().TempFolder + QStringLiteral("Channel 1.wav")).open(QIODevice::WriteOnly);
    const QStringList leftByACrash = {
        core.folders().TempFolder + QStringLiteral("Channel 1.wav.tmp-0a1b2c3d"),
        core.folders().MessagesFolder + QStringLiteral("M1_x.msg.tmp-00ff00ff")};
    for (const QString& file : leftByACrash)
        QFile(file).open(QIODevice::WriteOnly);
    const QString handOff = core.folders().MessagesFolder + QStringLiteral("M1_x.msg");
    QFile(handOff).open(QIODevice::WriteOnly);

    core.FormShow();
    core.TMStartTimer();
    EXPECT_EQ(runs, 0) << "ran before the message loop was idle";
    EXPECT_TRUE(core.isTMStartActive());

    core.ApplicationEvents1Idle();
    for (int i = 0; i < 3; ++i) {
        core.FormShow(); // shown and activated again
        core.TMStartTimer();
    }
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(core.StartupDone);
    EXPECT_FALSE(core.isTMStartActive());
    EXPECT_FALSE(QFile::exists(core.folders().TempFolder + QStringLiteral("Temp_old.wav")));
    EXPECT_TRUE(QFile::exists(core.folders().TempFolder + QStringLiteral("Channel 1.wav")));
    for (const QString& file : leftByACrash)
        EXPECT_FALSE(QFile::exists(file)) << qPrintable(file);
    EXPECT_TRUE(QFile::exists(handOff));
    EXPECT_TRUE(core.connections().main.tableExists(ArchiveSchema::kRecordsTable));
}

TEST(RecordsIndexTest, ARecordsTableMadeWithoutItsIndexGetsItAtStartUpWithItsRows)
{
    TestProgramFolder folder;
    folder.createMainDatabase(true);
    {
        Database db(QStringLiteral("old"), TestProgramFolder::key());
        db.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
        db.exec(QStringLiteral("INSERT INTO \"Records\" (C1, C3, CNP) VALUES "
                               "('2024-10-31', '105', 'K1')"));
    }
    ManualClock clock{QDateTime(QDate(2024, 10, 31), QTime(12, 0))};
    RecorderCore core{clock, folder.path()};
    QString error;
    ASSERT_TRUE(core.FormCreate(&error)) << qPrintable(error);
    core.FormShow();
    core.ApplicationEvents1Idle();
    core.TMStartTimer();
    ASSERT_TRUE(core.StartupDone);
    Database& main = core.connections().main;
    EXPECT_EQ(main.select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                         "tbl_name = 'Records'")),
              std::vector<QVariantList>{{QStringLiteral("Records_CNP")}});
    EXPECT_EQ(main.select(QStringLiteral("SELECT C3, CNP FROM \"Records\"")),
              (std::vector<QVariantList>{{QStringLiteral("105"), QStringLiteral("K1")}}));
}

TEST_F(StartedCoreTest, StartupLoadsTheRunningConfiguration)
{
    core.settings().SetParam_String(QStringLiteral("Port Orvane"), QStringLiteral("0"));
    core.settings().SetParam_Integer(QStringLiteral("Search P"), 300);
    core.settings().SetParam_Integer(QStringLiteral("Monitor rows"), 1);
    core.ApplicationEvents1Idle();
    core.TMStartTimer();
    EXPECT_EQ(core.config().portOrvane, QStringLiteral("0"));
    EXPECT_EQ(core.config().searchP, QTime(0, 5, 0));
    EXPECT_EQ(core.config().monitorRows, 1);
}

TEST_F(StartedCoreTest, StatusClockWritesAPanelOnlyWhenItsTextChanges)
{
    QSignalSpy spy(&core, &RecorderCore::statusPanelChanged);
    core.Timer2Timer();
    EXPECT_EQ(core.statusPanel(0), QStringLiteral(" 2024-10-31"));
    EXPECT_EQ(core.statusPanel(1), QStringLiteral(" 23:59:59"));
    EXPECT_EQ(spy.count(), 2);
    core.Timer2Timer();
    EXPECT_EQ(spy.count(), 2);
    clock.advanceMs(1000);
    core.Timer2Timer();
    EXPECT_EQ(core.statusPanel(0), QStringLiteral(" 2024-11-01"));
    EXPECT_EQ(core.statusPanel(1), QStringLiteral(" 00:00:00"));
    EXPECT_EQ(spy.count(), 4);
}

TEST_F(StartedCoreTest, ExitAndForcedCloseRequestTheCloseWithTheirFlags)
{
    core.config().closeInTray = true;
    QSignalSpy spy(&core, &RecorderCore::closeRequested);
    EXPECT_EQ(core.FormCloseQuery(), CloseAnswer::MinimiseToTray);
    core.Action3Execute();
    EXPECT_TRUE(core.ExitRequested);
    EXPECT_EQ(core.FormCloseQuery(), CloseAnswer::Allow);
    core.ExitRequested = false;
    core.forceClose();
    EXPECT_EQ(core.FormCloseQuery(), CloseAnswer::Allow);
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(StartedCoreTest, ShutdownRunsItsStepsThenClosesTheMainDatabase)
{
    bool flushed = false;
    core.addShutdownStep([&] {
        flushed = core.connections().main.isOpen();
        throw std::runtime_error("a failing step does not stop the shutdown");
    });
    core.FormClose();
    EXPECT_TRUE(flushed);
    EXPECT_FALSE(core.connections().main.isOpen());
}

} // namespace
