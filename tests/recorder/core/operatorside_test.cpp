#include "recorder/archive/callrecordwriter.h"
#include "recorder/archive/databaseconnections.h"
#include "recorder/audio/device/audioplayer.h"
#include "recorder/browser/archivefilter.h"
#include "recorder/browser/calllistcolumns.h"
#include "recorder/browser/calllistmodel.h"
#include "recorder/browser/playbackcontrol.h"
#include "recorder/browser/userplaybackvolume.h"
#include "recorder/core/recorderengine.h"
#include "recorder/users/usersession.h"
#include "shared/database.h"
#include "shared/passwordhash.h"
#include "shared/settingsstore.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using Play = PlaybackControl::Action;

// The running recorder's operator side: login and logout, the call list over "Records" and the
// main window's player, joined as the main window uses them.
class OperatorSideTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createMainDatabase(true);
        QString error;
        ASSERT_TRUE(engine.create(&error)) << qPrintable(error);
        main().exec(QStringLiteral("INSERT INTO \"Users\" (C0, C1, C2, C3, C4, C5, CNP) "
                                   "VALUES ('ana', ?, 'User', 'Ana Pop', '105', 0, '1')"),
                    {PasswordHash::hash(QStringLiteral("a1"))});
    }

    Database& main() { return engine.core().connections().main; }
    void start()
    {
        engine.core().IdleSeen = true;
        engine.core().TMStartTimer();
        ASSERT_TRUE(engine.core().StartupDone);
    }
    void put(int n, const QString& extension)
    {
        CallRecordRow row;
        row.c1 = QDate(2024, 3, 14);
        row.c2 = QTime(10, 0).addSecs(n);
        row.c3 = extension;
        row.c10 = QStringLiteral("1");
        row.cnp = QStringLiteral("20240314100000000%1").arg(n, 8, 10, QLatin1Char('0'));
        ASSERT_TRUE(engine.writer().putLive(row));
    }
    QStringList extensions()
    {
        CallListModel& list = engine.callList();
        while (list.canFetchMore({}))
            list.fetchMore({});
        QStringList out;
        for (int i = 0; i < list.rowCount(); ++i)
            out << list.rowAt(i).c3;
        return out;
    }
    // A call of `extension` kept in the day archive of 11 March + `day`.
    void archive(int day, int n, const QString& extension)
    {
        CallRecordRow row;
        row.c1 = QDate(2024, 3, 11).addDays(day);
        row.c2 = QTime(10, 0).addSecs(n);
        row.c3 = extension;
        row.c10 = QStringLiteral("1");
        row.c11 = true;
        row.cnp = QStringLiteral("2024031%1100000000%2").arg(day).arg(n, 8, 10, QLatin1Char('0'));
        engine.writer().putInDayArchive(row.c1, row);
        engine.writer().finish();
    }
    static FilterCriteria days(int count, const QString& extension = {})
    {
        FilterCriteria c;
        c.S = QDate(2024, 3, 11);
        c.E = c.S.addDays(count - 1);
        c.extension = extension;
        return c;
    }
    bool resultExists()
    {
        return engine.core().connections().raport.isOpen() &&
               engine.core().connections().raport.tableExists(ArchiveFilter::kResultTable,
                                                              ArchiveFilter::kSchema);
    }
    bool login(const QString& name, const QString& password)
    {
        return engine.session().Action1Execute([=] { return LoginEntry{name, password, true}; });
    }

    TestProgramFolder folder;
    ManualClock clock{QDateTime(QDate(2024, 3, 14), QTime(10, 0))};
    RecorderEngine engine{clock, folder.path(), {}};
};

TEST_F(OperatorSideTest, StartUpOpensTheWholeListWithNobodyLoggedInAndArmsTheLogin)
{
    put(1, QStringLiteral("105"));
    put(2, QStringLiteral("201"));
    start();
    EXPECT_TRUE(engine.callList().isOpen());
    EXPECT_EQ(extensions(), (QStringList{QStringLiteral("105"), QStringLiteral("201")}));
    EXPECT_FALSE(engine.session().rights().gridShown);
    EXPECT_FALSE(engine.playback().enabled(Play::Redare));
    EXPECT_TRUE(engine.session().isTimer3Active());
}

TEST_F(OperatorSideTest, LoginRestrictsTheListToTheExtensionAndEnablesPlayLogoutUndoesIt)
{
    put(1, QStringLiteral("105"));
    put(2, QStringLiteral("201"));
    start();
    QSignalSpy opened(&engine, &RecorderEngine::callListViewOpened);
    ASSERT_TRUE(login(QStringLiteral("ana"), QStringLiteral("a1")));
    EXPECT_EQ(extensions(), QStringList{QStringLiteral("105")});
    EXPECT_TRUE(engine.playback().enabled(Play::Redare));
    EXPECT_FALSE(engine.playback().enabled(Play::Stop));
    EXPECT_EQ(opened.count(), 1);

    // The monitor view follows the writer, never showing another extension's row.
    put(3, QStringLiteral("201"));
    put(4, QStringLiteral("105"));
    EXPECT_EQ(extensions(), (QStringList{QStringLiteral("105"), QStringLiteral("105")}));

    engine.session().Action2Execute();
    EXPECT_EQ(extensions().size(), 4);
    EXPECT_FALSE(engine.playback().enabled(Play::Redare));
    EXPECT_FALSE(engine.session().rights().gridShown);
}

TEST_F(OperatorSideTest, ALoginPlaysAtTheUsersOwnVolumeAndALogoutAtFifty)
{
    main().exec(QStringLiteral("INSERT INTO \"Users\" (C0, C1, C2, C3, C4, C5, CNP) "
                               "VALUES ('ion', ?, 'User', 'Ion Rusu', '', 0, '2')"),
                {PasswordHash::hash(QStringLiteral("i1"))});
    engine.core().settings().SetParam_Integer(
        UserPlaybackVolume::settingName(QStringLiteral("ana")), 80);
    start();
    ASSERT_TRUE(login(QStringLiteral("ana"), QStringLiteral("a1")));
    EXPECT_EQ(engine.player().Volume(), 80);
    engine.session().Action2Execute();
    EXPECT_EQ(engine.player().Volume(), PlaybackControl::kStartVolume);
    ASSERT_TRUE(login(QStringLiteral("ion"), QStringLiteral("i1")));
    EXPECT_EQ(engine.player().Volume(), PlaybackControl::kStartVolume) << "ana's is hers";
}

TEST_F(OperatorSideTest, DisplaySettingsAndOptionsReachTheListAtStartUp)
{
    SettingsStore& settings = engine.core().settings();
    settings.SetParam_Boolean(QStringLiteral("Field5 visible"), false);
    settings.SetParam_Integer(QStringLiteral("Background color2"), 0x123456);
    settings.SetParam_Boolean(QStringLiteral("Colors display"), false);
    QSignalSpy changed(&engine, &RecorderEngine::callListDisplayChanged);
    start();
    const CallListDisplay& display = engine.callListDisplay();
    EXPECT_FALSE(display.c5Visible);
    EXPECT_EQ(display.colourSets.set(2).background, DesignColour{0x123456});
    EXPECT_FALSE(display.coloursDisplay);
    EXPECT_GE(changed.count(), 1);
}

TEST_F(OperatorSideTest, FilterShowsTheArchivedRowsOfTheUsersExtensionUntilMonitorDiscardsThem)
{
    for (int day = 0; day < 3; ++day) {
        archive(day, 1, QStringLiteral("105"));
        archive(day, 2, QStringLiteral("201"));
    }
    put(9, QStringLiteral("105"));
    start();
    ASSERT_TRUE(login(QStringLiteral("ana"), QStringLiteral("a1")));
    QSignalSpy opened(&engine, &RecorderEngine::callListViewOpened);
    QSignalSpy progress(&engine, &RecorderEngine::filterProgress);
    QSignalSpy finished(&engine, &RecorderEngine::filterFinished);

    // The user's extension holds whatever the criteria ask for.
    engine.Action16Execute(days(3, QStringLiteral("201")));
    EXPECT_FALSE(engine.isMonitorView());
    EXPECT_TRUE(engine.isFilterRunning());
    EXPECT_EQ(engine.callList().rowCount(), 0);
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(finished.at(0).at(0), QVariant(false));
    EXPECT_EQ(progress.last(), (QVariantList{qint64(3), qint64(3)}));
    EXPECT_EQ(opened.count(), 1);
    EXPECT_TRUE(engine.callList().isFilterView());
    EXPECT_EQ(extensions(), QStringList(3, QStringLiteral("105")));

    // A snapshot: a store does not reach it.
    put(10, QStringLiteral("105"));
    EXPECT_EQ(engine.callList().rowCount(), 3);

    engine.Action22Execute();
    EXPECT_TRUE(engine.isMonitorView());
    EXPECT_FALSE(resultExists());
    EXPECT_FALSE(engine.callList().isFilterView());
    EXPECT_EQ(extensions(), QStringList(2, QStringLiteral("105")));
    ASSERT_TRUE(engine.callList().sortByTitle(CallListColumns::C3));
    EXPECT_EQ(extensions(), QStringList(2, QStringLiteral("105")));
}

TEST_F(OperatorSideTest, CancelShowsTheRowsSoFarAndMonitorStopsARunWithoutShowingIt)
{
    for (int day = 0; day < 3; ++day)
        archive(day, 1, QStringLiteral("201"));
    start();
    QSignalSpy finished(&engine, &RecorderEngine::filterFinished);

    engine.Action16Execute(days(3));
    ASSERT_TRUE(engine.filter().step());
    engine.cancelFilter();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0), QVariant(true));
    EXPECT_FALSE(engine.isFilterRunning());
    EXPECT_TRUE(engine.callList().isFilterView());
    EXPECT_EQ(extensions(), QStringList{QStringLiteral("201")});

    // "Monitor" in the middle of a run: the run stops, nothing of it is shown or kept.
    engine.Action16Execute(days(3));
    ASSERT_TRUE(engine.filter().step());
    engine.Action22Execute();
    EXPECT_FALSE(engine.isFilterRunning());
    EXPECT_TRUE(engine.isMonitorView());
    EXPECT_FALSE(engine.callList().isFilterView());
    EXPECT_FALSE(resultExists());
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count(), 1);
}

} // namespace
