#include "recorder/archive/databaseconnections.h"
#include "recorder/core/recordercore.h"
#include "recorder/core/tdispecerat.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createMainDatabase();
        QString error;
        ASSERT_TRUE(core.FormCreate(&error)) << qPrintable(error);
    }

    void showAndStart()
    {
        window.show();
        // The start-up timer and the idle notification run on the event loop.
        ASSERT_TRUE(QTest::qWaitFor([&] { return core.StartupDone; }, 5000));
    }

    TestProgramFolder folder;
    ManualClock clock{QDateTime(QDate(2024, 11, 9), QTime(8, 30, 0))};
    RecorderCore core{clock, folder.path()};
    TDispecerat window{core};
};

TEST_F(MainWindowTest, RibbonAppearsWithTheTextsAndTheClockFillsTheStatusBar)
{
    EXPECT_FALSE(window.Ribbon->isVisibleTo(&window));
    showAndStart();
    EXPECT_TRUE(window.Ribbon->isVisible());
    QStringList pages;
    for (int i = 0; i < window.Ribbon->count(); ++i)
        pages << window.Ribbon->tabText(i);
    EXPECT_EQ(pages, (QStringList{QStringLiteral("Autentificare"), QStringLiteral("Fişiere audio"),
                                  QStringLiteral("Setări"), QStringLiteral("Despre")}));
    core.Timer2Timer();
    EXPECT_EQ(window.statusPanelLabel(0)->text(), QStringLiteral(" 2024-11-09"));
    EXPECT_EQ(window.statusPanelLabel(1)->text(), QStringLiteral(" 08:30:00"));
    EXPECT_EQ(window.statusPanelLabel(2)->text(), QStringLiteral("Utilizator:"));
}

TEST_F(MainWindowTest, TrayMenuHoldsShowHideAboutAndExit)
{
    QStringList entries;
    for (QAction* a : window.TrayIcon1->contextMenu()->actions())
        entries << (a->text().isEmpty() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Calvetra"), QStringLiteral("Arată"),
                                    QStringLiteral("Ascunde"), QStringLiteral("Despre"),
                                    QStringLiteral("-"), QStringLiteral("Ieşire")}));
    EXPECT_EQ(window.TrayIcon1->toolTip(), QStringLiteral("Calvetra"));
}

TEST_F(MainWindowTest, CloseButtonWithCloseInTrayKeepsTheProgramAndExitCloses)
{
    showAndStart();
    core.config().closeInTray = true;
    window.close();
    EXPECT_FALSE(core.ExitRequested);
    EXPECT_TRUE(core.connections().main.isOpen()) << "the close button shut the program down";
    window.Action3->trigger();
    EXPECT_TRUE(core.ExitRequested);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(core.connections().main.isOpen());
}

} // namespace
