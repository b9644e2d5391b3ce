#include "recorder/archive/callrecordwriter.h"
#include "recorder/archive/databaseconnections.h"
#include "recorder/base/accesskeys.h"
#include "recorder/base/storagetexts.h"
#include "recorder/browser/calllistmodel.h"
#include "recorder/browser/calllistview.h"
#include "recorder/browser/recordingexport.h"
#include "recorder/core/annotationactions.h"
#include "recorder/core/callannotations.h"
#include "recorder/core/playbackactions.h"
#include "recorder/core/recallaction.h"
#include "recorder/core/recordercore.h"
#include "recorder/core/recorderengine.h"
#include "recorder/core/ribbonkeyboard.h"
#include "recorder/core/tdispecerat.h"
#include "recorder/core/tnota.h"
#include "recorder/instance/tappdubluserver.h"
#include "recorder/users/tparola.h"
#include "recorder/users/usersession.h"
#include "shared/database.h"
#include "shared/passwordhash.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs `work` on the next modal dialog once it is shown, so that no dialog is left waiting. A
// poll whose dialog never came is ended by the fixture, so that it cannot act on the dialog of
// a later step.
void whenModal(std::function<void(QWidget*)> work)
{
    auto* poll = new QTimer(qApp);
    poll->setObjectName(QStringLiteral("whenModal"));
    QObject::connect(poll, &QTimer::timeout, poll, [poll, work = std::move(work)] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            poll->stop();
            poll->setObjectName(QString());
            poll->deleteLater();
            work(modal);
        }
    });
    poll->start(20);
}

// Types a name and password into the login dialog and confirms with Enter.
void typeLogin(QWidget* dialog, const QString& name, const QString& password)
{
    auto* parola = qobject_cast<TParola*>(dialog);
    ASSERT_NE(parola, nullptr) << "the login dialog";
    QTest::keyClicks(parola->Edit1, name);
    QTest::keyClicks(parola->Edit2, password);
    QTest::keyClick(parola->Edit2, Qt::Key_Return);
}

class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createMainDatabase();
        QString error;
        ASSERT_TRUE(engine.create(&error)) << qPrintable(error);
        m_window = std::make_unique<TDispecerat>(engine);
        window = m_window.get();
    }
    void TearDown() override { endPolls(); }
    // Ends the polls whose dialog did not come; true when there were none.
    static bool endPolls()
    {
        const auto polls = qApp->findChildren<QTimer*>(QStringLiteral("whenModal"));
        qDeleteAll(polls);
        return polls.isEmpty();
    }

    void addUser(const QString& name, const QString& password, const QString& rights)
    {
        core.connections().main.exec(
            QStringLiteral("INSERT INTO \"Users\" (C0, C1, C2, C3, C4, C5, CNP) "
                           "VALUES (?, ?, ?, ?, '', 0, ?)"),
            {name, PasswordHash::hash(password), rights, name.toUpper(), QString::number(++m_cnp)});
    }

    void showAndStart()
    {
        window->show();
        // The start-up timer and the idle notification run on the event loop.
        ASSERT_TRUE(QTest::qWaitFor([&] { return core.StartupDone; }, 5000));
    }
    // The window takes the keyboard, as its shortcuts need.
    void activate()
    {
        // The offscreen platform leaves a closed dialog the active window.
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    // The action of the widget that has the keyboard, when it is a ribbon button.
    static QAction* focusedAction()
    {
        auto* button = qobject_cast<QToolButton*>(QApplication::focusWidget());
        return button != nullptr ? button->defaultAction() : nullptr;
    }
    // The ribbon buttons of page `page`.
    QList<QToolButton*> pageButtons(int page) const
    {
        QList<QToolButton*> buttons;
        for (QToolButton* b : window->Ribbon->widget(page)->findChildren<QToolButton*>())
            if (b->defaultAction() != nullptr)
                buttons << b;
        return buttons;
    }

    TestProgramFolder folder;
    ManualClock clock{QDateTime(QDate(2024, 11, 9), QTime(8, 30, 0))};
    RecorderEngine engine{clock, folder.path(), {}};
    RecorderCore& core = engine.core();
    std::unique_ptr<TDispecerat> m_window;
    TDispecerat* window = nullptr;
    int m_cnp = 0;
};

TEST_F(MainWindowTest, RibbonAppearsWithTheTextsAndTheClockFillsTheStatusBar)
{
    EXPECT_FALSE(window->Ribbon->isVisibleTo(window));
    showAndStart();
    EXPECT_TRUE(window->Ribbon->isVisible());
    QStringList pages;
    for (int i = 0; i < window->Ribbon->count(); ++i)
        pages << AccessKeys::plain(window->Ribbon->tabText(i));
    EXPECT_EQ(pages, (QStringList{QStringLiteral("Autentificare"), QStringLiteral("Fișiere audio"),
                                  QStringLiteral("Setări"), QStringLiteral("Despre")}));
    core.Timer2Timer();
    EXPECT_EQ(window->statusPanelLabel(0)->text(), QStringLiteral("Data: 2024-11-09"));
    EXPECT_EQ(window->statusPanelLabel(1)->text(), QStringLiteral("Ora: 08:30:00"));
    EXPECT_EQ(window->statusPanelLabel(2)->text(), QString()) << "nobody is logged in";
}

TEST_F(MainWindowTest, TrayMenuHoldsShowHideAboutAndExit)
{
    QStringList entries;
    for (QAction* a : window->TrayIcon1->contextMenu()->actions())
        entries << (a->text().isEmpty() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Calvetra"), QStringLiteral("Arată"),
                                    QStringLiteral("Ascunde"), QStringLiteral("Despre"),
                                    QStringLiteral("-"), QStringLiteral("Ieşire")}));
    EXPECT_EQ(window->TrayIcon1->toolTip(), QStringLiteral("Calvetra"));
}

TEST_F(MainWindowTest, CloseButtonWithCloseInTrayKeepsTheProgramAndExitCloses)
{
    showAndStart();
    core.config().closeInTray = true;
    window->close();
    EXPECT_FALSE(core.ExitRequested);
    EXPECT_TRUE(core.connections().main.isOpen()) << "the close button shut the program down";
    window->Action3->trigger();
    EXPECT_TRUE(core.ExitRequested);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(core.connections().main.isOpen());
}

TEST_F(MainWindowTest, ASecondStartShowsAWindowHiddenInTheTrayOrMinimisedAgain)
{
    showAndStart();
    ASSERT_NE(engine.instanceServer(), nullptr);
    const struct
    {
        const char* name;
        std::function<void()> putAway;
    } cases[] = {
        {"hidden in the tray",
         [&] {
             window->hide();
         }},
        {"minimised",
         [&] {
             window->showMinimized();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.putAway();
        // What code 14 of a second start makes the server say.
        Q_EMIT engine.instanceServer()->restoreRequested();
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->isMinimized());
    }
}

TEST_F(MainWindowTest, StartUpAsksForTheLoginAndTheRightsDecideActionsAndGrid)
{
    addUser(QStringLiteral("sef"), QStringLiteral("s1"), QStringLiteral("Supervisor"));
    bool asked = false;
    whenModal([&](QWidget* dialog) {
        asked = true;
        typeLogin(dialog, QStringLiteral("sef"), QStringLiteral("s1"));
    });
    showAndStart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked && !core.user().nobody(); }, 5000));
    EXPECT_EQ(core.user().UserRights, QStringLiteral("Supervisor"));
    EXPECT_TRUE(window->DBGrid1->isVisible());
    EXPECT_EQ(window->focusWidget(), window->DBGrid1);
    EXPECT_FALSE(window->Action1->isEnabled());
    EXPECT_TRUE(window->Action2->isEnabled());
    EXPECT_FALSE(window->Action12->isEnabled()) << "Utilizatori is for administrators";
    EXPECT_TRUE(window->Action4->isEnabled()) << "Linii audio";
    EXPECT_TRUE(window->Action13->isEnabled()) << "Opţiuni";
    EXPECT_TRUE(window->Action16->isEnabled()) << "Filtrare";
    EXPECT_TRUE(window->Action22->isChecked());
    EXPECT_FALSE(window->Action16->isChecked());
    EXPECT_TRUE(window->Playback->Action5->isEnabled());
    EXPECT_FALSE(window->Playback->Action9->isEnabled());
    EXPECT_EQ(window->statusPanelLabel(2)->text(), QStringLiteral("Utilizator: SEF (Supervisor)"));

    window->Action2->trigger();
    EXPECT_TRUE(core.user().nobody());
    EXPECT_FALSE(window->DBGrid1->isVisible());
    EXPECT_TRUE(window->Action1->isEnabled());
    EXPECT_FALSE(window->Playback->Action5->isEnabled());
}

TEST_F(MainWindowTest, WrongCredentialsOrACancelLeaveNobodyLoggedIn)
{
    addUser(QStringLiteral("ana"), QStringLiteral("a1"), QStringLiteral("User"));
    addUser(QStringLiteral("test"), QStringLiteral("t1"), QString());
    int asked = 0;
    whenModal([&asked](QWidget* dialog) {
        asked += qobject_cast<TParola*>(dialog) != nullptr;
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    showAndStart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked == 1; }, 5000)) << "no login at the start";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine.session().isTimer3Active(); }, 5000));
    EXPECT_TRUE(core.user().nobody());

    // The dialog stays open and says why; only "Renunţă" (Escape) closes it.
    const struct
    {
        const char* row;
        QString name, password;
        const char* message;
    } cases[] = {
        {"wrong password", QStringLiteral("ana"), QStringLiteral("wrong"), "ID0907"},
        {"a user without rights", QStringLiteral("test"), QStringLiteral("t1"), "ID0908"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        bool shown = false;
        whenModal([&](QWidget* dialog) {
            shown = true;
            typeLogin(dialog, c.name, c.password);
            auto* parola = qobject_cast<TParola*>(dialog);
            ASSERT_NE(parola, nullptr);
            EXPECT_TRUE(parola->isVisible());
            EXPECT_TRUE(parola->Message->isVisible());
            EXPECT_EQ(parola->Message->text(),
                      core.translations().GetTranslation(QString::fromLatin1(c.message)));
            EXPECT_TRUE(parola->Edit2->text().isEmpty()) << "the password is typed again";
            QTest::keyClick(parola, Qt::Key_Escape);
        });
        window->Action1->trigger();
        EXPECT_TRUE(endPolls()) << "\"Deschide\" showed no login dialog";
        EXPECT_TRUE(shown);
        EXPECT_TRUE(core.user().nobody());
        EXPECT_FALSE(window->DBGrid1->isVisible());
    }

    // Right after a refusal the right credentials log in, the dialog closing.
    whenModal([](QWidget* dialog) {
        typeLogin(dialog, QStringLiteral("ana"), QStringLiteral("nu"));
        typeLogin(dialog, QStringLiteral(""), QStringLiteral("a1"));
    });
    window->Action1->trigger();
    EXPECT_TRUE(endPolls());
    EXPECT_EQ(core.user().UserRights, QStringLiteral("User"));
}

TEST_F(MainWindowTest, CloseWithPasswordAsksAndAcceptsAnyUser)
{
    addUser(QStringLiteral("ana"), QStringLiteral("a1"), QStringLiteral("User"));
    whenModal([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    showAndStart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine.session().isTimer3Active(); }, 5000));
    QTest::qWait(50);
    core.config().closeWithPassword = true;

    whenModal([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    window->close();
    EXPECT_TRUE(core.connections().main.isOpen()) << "a cancelled dialog keeps the program";

    whenModal(
        [](QWidget* dialog) { typeLogin(dialog, QStringLiteral("ana"), QStringLiteral("a1")); });
    window->close();
    EXPECT_FALSE(core.connections().main.isOpen());
}

TEST_F(MainWindowTest, PlaybackActionsShowTheirShortcutsAndThePopupHoldsThemInOrder)
{
    for (QAction* a : {window->Playback->Action5, window->Playback->Action9,
                       window->Playback->Action19, window->Playback->Action20}) {
        SCOPED_TRACE(a->text().toStdString());
        ASSERT_FALSE(a->shortcut().isEmpty());
        EXPECT_TRUE(a->toolTip().contains(a->shortcut().toString(QKeySequence::NativeText)));
    }
    QStringList popup;
    for (QAction* a : window->DBGrid1->popupMenu()->actions())
        popup << a->text();
    EXPECT_EQ(popup, (QStringList{QStringLiteral("Redare"), QStringLiteral("Pauză"),
                                  QStringLiteral("Stop"), QStringLiteral("La început"),
                                  QStringLiteral("Înapoi"), QStringLiteral("Înainte"),
                                  QStringLiteral("La sfârşit"), QStringLiteral("Salvează"),
                                  QStringLiteral("Filtrare"), QStringLiteral("Monitor")}));
}

TEST_F(MainWindowTest, ReascultaSitsBesideThePlaybackActionsAndASupervisorChoosesTheLine)
{
    addUser(QStringLiteral("sef"), QStringLiteral("s1"), QStringLiteral("Supervisor"));
    core.config().lines[1] = {QString(), true, QStringLiteral("102"), 7};
    core.config().lines[4] = {QString(), true, QStringLiteral("105"), 7};
    core.config().lines[6] = {QString(), false, QStringLiteral("107"), 7};
    whenModal(
        [&](QWidget* dialog) { typeLogin(dialog, QStringLiteral("sef"), QStringLiteral("s1")); });
    showAndStart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !core.user().nobody(); }, 5000));

    QAction* recall = window->Recall->ActionReasculta;
    EXPECT_TRUE(recall->isEnabled());
    EXPECT_EQ(recall->text(), QStringLiteral("Reascultă"));
    EXPECT_EQ(recall->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    EXPECT_TRUE(recall->toolTip().startsWith(QStringLiteral("Reascultă convorbirea în curs")));
    EXPECT_TRUE(recall->toolTip().contains(recall->shortcut().toString(QKeySequence::NativeText)));
    QWidget* audioPage = window->Ribbon->widget(1);
    const auto buttons = audioPage->findChildren<QToolButton*>();
    EXPECT_TRUE(std::any_of(buttons.begin(), buttons.end(), [&](QToolButton* b) {
        return b->defaultAction() == recall;
    })) << "on the page of the playback actions";

    window->Ribbon->setCurrentIndex(1);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window->windowHandle(), Qt::Key_R, Qt::ControlModifier);
    QMenu* menu = window->Recall->LineMenu;
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000))
        << "Ctrl+R opens the line chooser";
    QStringList lines;
    for (QAction* a : menu->actions())
        lines << a->text();
    ASSERT_EQ(lines,
              (QStringList{QStringLiteral("Linia 2 (102)"), QStringLiteral("Linia 5 (105)")}))
        << "every line that is on";
    EXPECT_FALSE(menu->accessibleName().isEmpty());
    menu->actions().at(1)->trigger();
    EXPECT_EQ(window->Recall->Caption->text(),
              QStringLiteral("Nimic de reascultat pe linia 5 (105)"))
        << "a line that has captured nothing";
    menu->hide();

    window->Action2->trigger();
    EXPECT_FALSE(recall->isEnabled());
    EXPECT_TRUE(window->Recall->Caption->text().isEmpty());
}

TEST_F(MainWindowTest, ALogoutStopsARunningExport)
{
    // The automatic login: nobody is asked.
    core.connections().main.exec(
        QStringLiteral("INSERT INTO \"Users\" (C0, C1, C2, C3, C4, C5, CNP) "
                       "VALUES ('', '', 'Administrator', 'ADMIN', '', 0, '99')"));
    showAndStart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !core.user().nobody(); }, 5000));
    for (int n = 1; n <= 50; ++n) {
        CallRecordRow row;
        row.c1 = QDate(2024, 11, 9);
        row.c2 = QTime(8, 0).addSecs(n);
        row.c3 = QStringLiteral("105");
        row.c10 = QStringLiteral("1");
        row.cnp = QStringLiteral("20241109080000000%1").arg(n, 8, 10, QLatin1Char('0'));
        ASSERT_TRUE(engine.writer().putLive(row));
    }
    QTemporaryDir target;
    QSignalSpy finished(window->Export, &RecordingExport::finished);
    whenModal([&](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(files, nullptr);
        files->setDirectory(target.path());
        files->selectFile(target.path());
        QMetaObject::invokeMethod(files, "accept");
    });
    window->Action24->trigger();
    ASSERT_TRUE(window->Export->running());
    window->Action2->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Export->running(); }, 5000));
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished.at(0).at(1).toBool()) << "stopped, not run to the end";
    EXPECT_LT(window->Export->rowsDone(), 50);
}

TEST_F(MainWindowTest, AnExportOverTheMonitorViewShowsTheRowItExportsAndEndsSayingSo)
{
    core.connections().main.exec(
        QStringLiteral("INSERT INTO \"Users\" (C0, C1, C2, C3, C4, C5, CNP) "
                       "VALUES ('', '', 'Administrator', 'ADMIN', '', 0, '99')"));
    showAndStart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !core.user().nobody(); }, 5000));
    const auto put = [&](int n) {
        CallRecordRow row;
        row.c1 = QDate(2024, 11, 9);
        row.c2 = QTime(8, 0).addSecs(n);
        row.c3 = QStringLiteral("105");
        row.c10 = QStringLiteral("1");
        row.cnp = QStringLiteral("20241109080000000%1").arg(n, 8, 10, QLatin1Char('0'));
        EXPECT_TRUE(engine.writer().putLive(row));
        engine.writer().finish();
        return row.cnp;
    };
    QStringList exported;
    for (int n = 10; n < 16; ++n)
        exported << put(n);
    QTemporaryDir target;
    whenModal([&](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(files, nullptr);
        files->setDirectory(target.path());
        QMetaObject::invokeMethod(files, "accept");
    });
    // What the list shows as each row is exported (the window's own slot runs first).
    QStringList shown;
    QObject::connect(window->Export, &RecordingExport::progress, window, [&] {
        const auto current = window->DBGrid1->currentRecord();
        shown << (current ? current->cnp : QString());
    });
    window->Action24->trigger();
    ASSERT_TRUE(window->Export->running());
    // A row stored meanwhile comes before the others in the live list.
    put(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Export->running(); }, 5000));
    EXPECT_EQ(shown, exported);
    EXPECT_EQ(window->ExportCaption->text(),
              core.storageTexts().message(QStringLiteral("ID0900"),
                                          {QStringLiteral("0"), target.path()}));
}

TEST_F(MainWindowTest, ASaveThatFailsSaysSo)
{
    core.connections().main.exec(
        QStringLiteral("INSERT INTO \"Users\" (C0, C1, C2, C3, C4, C5, CNP) "
                       "VALUES ('', '', 'Administrator', 'ADMIN', '', 0, '99')"));
    showAndStart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !core.user().nobody(); }, 5000));
    // A row whose recording is not in the archive.
    CallRecordRow row;
    row.c1 = QDate(2024, 11, 9);
    row.c2 = QTime(8, 0);
    row.c3 = QStringLiteral("105");
    row.c9 = QStringLiteral("2024110908000000000000");
    row.c10 = QStringLiteral("1");
    row.c12 = QStringLiteral("001");
    row.cnp = QStringLiteral("2024110908000000000000001");
    ASSERT_TRUE(engine.writer().putLive(row));
    engine.writer().finish();
    window->DBGrid1->moveToLastRow();
    ASSERT_TRUE(window->DBGrid1->currentRecord());
    QTemporaryDir target;
    const QString chosen = target.filePath(QStringLiteral("apel.WAV"));
    whenModal([&](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(files, nullptr);
        files->selectFile(chosen);
        QMetaObject::invokeMethod(files, "accept");
    });
    window->Action15->trigger();
    EXPECT_EQ(
        window->ExportCaption->text(),
        core.storageTexts().message(QStringLiteral("ID0903"), {QDir::toNativeSeparators(chosen)}));
    EXPECT_TRUE(QDir(target.path()).isEmpty());
}

// Each rights level logged in through "Deschide", then out through "Închide", against the
// actions the rights table gives it.
TEST_F(MainWindowTest, EveryRightsLevelEnablesExactlyItsActionsInTheWindow)
{
    addUser(QStringLiteral("adm"), QStringLiteral("a1"), QStringLiteral("Administrator"));
    addUser(QStringLiteral("sef"), QStringLiteral("s1"), QStringLiteral("Supervisor"));
    addUser(QStringLiteral("op"), QStringLiteral("o1"), QStringLiteral("User"));
    whenModal([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    showAndStart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine.session().isTimer3Active(); }, 5000));
    ASSERT_TRUE(endPolls());

    const QList<std::pair<const char*, QAction*>> actions = {
        {"Deschide", window->Action1},
        {"Închide", window->Action2},
        {"Linii audio", window->Action4},
        {"Opţiuni", window->Action13},
        {"Personalizare limbă", window->Action23},
        {"Utilizatori", window->Action12},
        {"Jurnal de audit", window->Action26},
        {"Monitor", window->Action22},
        {"Filtrare", window->Action16},
        {"Redare", window->Playback->Action5},
        {"Salvează", window->Action15},
        {"Exportă", window->Action24},
        {"Evenimente", window->Action25},
        {"Pauză", window->Playback->Action9},
        {"Ieşire", window->Action3},
        {"Despre", window->Action14},
    };
    // Enabled, in the order above; the last two are everybody's.
    const struct
    {
        const char* level;
        const char* name;
        const char* password;
        const char* enabled;
        bool grid;
    } cases[] = {
        {"Administrator", "adm", "a1", "0111111111111011", true},
        {"Supervisor", "sef", "s1", "0111100111111011", true},
        {"User", "op", "o1", "0100000111111011", true},
    };
    const auto shown = [&] {
        QString flags;
        for (const auto& [caption, action] : actions)
            flags += action->isEnabled() ? u'1' : u'0';
        return flags;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        whenModal([&c](QWidget* dialog) {
            typeLogin(dialog, QString::fromLatin1(c.name), QString::fromLatin1(c.password));
        });
        window->Action1->trigger();
        ASSERT_TRUE(endPolls()) << "no login dialog";
        ASSERT_EQ(core.user().UserRights, QString::fromLatin1(c.level));
        EXPECT_EQ(shown(), QString::fromLatin1(c.enabled));
        EXPECT_EQ(window->DBGrid1->isEnabled(), c.grid);
        EXPECT_EQ(window->DBGrid1->isVisible(), c.grid);

        window->Action2->trigger();
        ASSERT_TRUE(core.user().nobody());
        EXPECT_EQ(shown(), QStringLiteral("1000000000000011")) << "nobody";
        EXPECT_FALSE(window->DBGrid1->isVisible());
    }
}

TEST_F(MainWindowTest, TheRibbonIsReachedFromTheKeyboardAndTabLeavesTheGrid)
{
    addUser(QStringLiteral("adm"), QStringLiteral("a1"), QStringLiteral("Administrator"));
    whenModal(
        [](QWidget* dialog) { typeLogin(dialog, QStringLiteral("adm"), QStringLiteral("a1")); });
    showAndStart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !core.user().nobody(); }, 5000));
    activate();
    ASSERT_EQ(QApplication::focusWidget(), window->DBGrid1);

    // Tab and Shift+Tab leave the grid for the ribbon.
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        SCOPED_TRACE(key == Qt::Key_Tab ? "Tab" : "Shift+Tab");
        window->DBGrid1->setFocus();
        QTest::keyClick(window->DBGrid1, key);
        EXPECT_TRUE(window->Ribbon->isAncestorOf(QApplication::focusWidget()));
    }

    // F10: the page tabs; Down: the first button of the page that acts ("Deschide" does not);
    // the arrows: the next one; Escape, or F10 again: back to the call list.
    window->DBGrid1->setFocus();
    window->Ribbon->setCurrentIndex(0);
    QTest::keyClick(window, Qt::Key_F10);
    ASSERT_EQ(QApplication::focusWidget(), window->Ribbon->tabBar());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(focusedAction(), window->Action2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(focusedAction(), window->Action3);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), window->DBGrid1);
    QTest::keyClick(window, Qt::Key_F10);
    QTest::keyClick(window, Qt::Key_F10);
    EXPECT_EQ(QApplication::focusWidget(), window->DBGrid1);

    // Enter on "Închide" logs out; the keyboard then waits on "Deschide", whose Space logs in.
    QTest::keyClick(window, Qt::Key_F10);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_EQ(focusedAction(), window->Action2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(core.user().nobody());
    ASSERT_EQ(focusedAction(), window->Action1);
    whenModal(
        [](QWidget* dialog) { typeLogin(dialog, QStringLiteral("adm"), QStringLiteral("a1")); });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(endPolls()) << "no login dialog";
    ASSERT_FALSE(core.user().nobody());

    // The access key of "Închide" logs out as well.
    QToolButton* logout = nullptr;
    for (QToolButton* b : pageButtons(0))
        if (b->defaultAction() == window->Action2)
            logout = b;
    ASSERT_NE(logout, nullptr);
    const QChar key = AccessKeys::keyOf(logout->text());
    ASSERT_FALSE(key.isNull()) << qPrintable(logout->text());
    activate();
    QTest::keyClick(window, key.toLatin1(), Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return core.user().nobody(); }, 5000));
}

TEST_F(MainWindowTest, TheRibbonShortcutsObeyTheRightsOnEveryPage)
{
    addUser(QStringLiteral("op"), QStringLiteral("o1"), QStringLiteral("User"));
    whenModal([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    showAndStart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine.session().isTimer3Active(); }, 5000));
    ASSERT_TRUE(endPolls());
    activate();
    // "Despre" shows none of their buttons: the keys are the window's.
    window->Ribbon->setCurrentIndex(3);

    const struct
    {
        const char* name;
        QAction* action;
        Qt::Key key;
    } keys[] = {
        {"Ctrl+L", window->Action1, Qt::Key_L},  {"Ctrl+F", window->Action16, Qt::Key_F},
        {"Ctrl+M", window->Action22, Qt::Key_M}, {"Ctrl+S", window->Action15, Qt::Key_S},
        {"Ctrl+E", window->Action24, Qt::Key_E},
    };
    QList<std::shared_ptr<QSignalSpy>> spies;
    for (const auto& k : keys)
        spies << std::make_shared<QSignalSpy>(k.action, &QAction::triggered);
    const auto triggered = [&] {
        QString counts;
        for (const auto& spy : spies)
            counts += QString::number(spy->count());
        return counts;
    };
    // Nobody logged in: only the login acts.
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        if (k.action == window->Action1)
            whenModal([](QWidget* dialog) {
                typeLogin(dialog, QStringLiteral("op"), QStringLiteral("o1"));
            });
        activate();
        if (k.action == window->Action1 || core.user().nobody())
            QTest::keyClick(window, k.key, Qt::ControlModifier);
    }
    ASSERT_TRUE(endPolls()) << "no login dialog";
    ASSERT_FALSE(core.user().nobody());
    EXPECT_EQ(triggered(), QStringLiteral("10000"));

    // Logged in: every one but the login; the filter and the export show their dialogs.
    QTemporaryDir target;
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        if (k.action == window->Action16 || k.action == window->Action24)
            whenModal([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
        activate();
        QTest::keyClick(window, k.key, Qt::ControlModifier);
        EXPECT_TRUE(endPolls());
    }
    EXPECT_EQ(triggered(), QStringLiteral("11111"));
    EXPECT_EQ(window->Ribbon->currentIndex(), 3);

    // The hints name the keys, in either language.
    EXPECT_EQ(window->Action16->toolTip(), QStringLiteral("Filtrare (Ctrl+F)"));
    EXPECT_EQ(window->Action1->toolTip(), QStringLiteral("Deschide (Ctrl+L)"));
    engine.changeLanguage({1, false, false});
    EXPECT_EQ(window->Action16->toolTip(), window->Action16->text() + QStringLiteral(" (Ctrl+F)"));
    EXPECT_NE(window->Action16->text(), QStringLiteral("Filtrare"));
    EXPECT_EQ(window->Action24->toolTip(), window->Action24->text() + QStringLiteral(" (Ctrl+E)"));
}

TEST_F(MainWindowTest, EveryTabAndButtonShownAtOnceHasAKeyOfItsOwnWhereItsLettersAllowIt)
{
    whenModal([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    showAndStart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine.session().isTimer3Active(); }, 5000));
    ASSERT_TRUE(endPolls());
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language);
        engine.changeLanguage({language, false, false});
        for (int page = 0; page < window->Ribbon->count(); ++page) {
            SCOPED_TRACE(AccessKeys::plain(window->Ribbon->tabText(page)).toStdString());
            QStringList shown;
            for (int tab = 0; tab < window->Ribbon->count(); ++tab)
                shown << window->Ribbon->tabText(tab);
            for (QToolButton* b : pageButtons(page))
                shown << b->text();
            QList<QChar> keys;
            QStringList withoutKey;
            for (const QString& caption : shown) {
                SCOPED_TRACE(caption.toStdString());
                const QChar key = AccessKeys::keyOf(caption);
                if (key.isNull()) {
                    withoutKey << AccessKeys::plain(caption);
                    continue;
                }
                EXPECT_FALSE(keys.contains(key)) << "its key is another's";
                keys << key;
            }
            // A page of many buttons can run out of letters: a caption without a key has
            // every letter a keyboard types taken by the others shown with it.
            EXPECT_GE(keys.size(), shown.size() - 2);
            for (const QString& caption : withoutKey) {
                for (const QChar c : caption) {
                    if (c.unicode() >= 128 || !c.isLetterOrNumber())
                        continue;
                    EXPECT_TRUE(keys.contains(c.toLower()))
                        << caption.toStdString() << ": " << QString(c).toStdString() << " is free";
                }
            }
        }
    }
    // A screen reader reads the caption without its marking.
    QToolButton* button = pageButtons(0).constFirst();
    ASSERT_TRUE(button->text().contains(u'&'));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name),
              AccessKeys::plain(button->text()));
    // A caption that changes gets its key again: "Exportă" while an export runs says "Stop".
    const QString before = window->Action24->iconText();
    window->Action24->setText(QStringLiteral("Stop"));
    EXPECT_EQ(AccessKeys::plain(window->Action24->iconText()), QStringLiteral("Stop"));
    EXPECT_NE(window->Action24->iconText(), before);
}

// "Notă", "Probă" and "Ridică proba" on the ribbon, enabled by the rights; the note dialog
// writes the current row's note, which the list then shows.
TEST_F(MainWindowTest, TheIncidentActionsFollowTheRightsAndTheNoteDialogWritesTheNote)
{
    addUser(QStringLiteral("op"), QStringLiteral("o1"), QStringLiteral("User"));
    addUser(QStringLiteral("sef"), QStringLiteral("s1"), QStringLiteral("Supervisor"));
    CallRecordRow row;
    row.c1 = QDate(2024, 11, 9);
    row.c2 = QTime(8, 0);
    row.c3 = QStringLiteral("105");
    row.c10 = QStringLiteral("1");
    row.cnp = QStringLiteral("2024110908000000000000001");
    whenModal([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    showAndStart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine.session().isTimer3Active(); }, 5000));
    ASSERT_TRUE(endPolls());
    ASSERT_TRUE(engine.writer().putLive(row));
    whenModal(
        [](QWidget* dialog) { typeLogin(dialog, QStringLiteral("op"), QStringLiteral("o1")); });
    window->Action1->trigger();
    ASSERT_TRUE(endPolls()) << "no login dialog";
    AnnotationActions& actions = *window->Annotations;
    for (QAction* a : {actions.ActionNote, actions.ActionHold, actions.ActionLiftHold})
        EXPECT_FALSE(a->text().isEmpty());
    EXPECT_TRUE(actions.ActionNote->isEnabled());
    EXPECT_FALSE(actions.ActionHold->isEnabled());
    EXPECT_FALSE(actions.ActionLiftHold->isEnabled());
    EXPECT_FALSE(window->Nota->Memo1->accessibleName().isEmpty());

    window->DBGrid1->setCurrentIndex(engine.callList().index(0, 0));
    whenModal([](QWidget* dialog) {
        auto* nota = qobject_cast<TNota*>(dialog);
        ASSERT_NE(nota, nullptr) << "the note dialog";
        nota->Memo1->setPlainText(QStringLiteral("sună înapoi"));
        nota->Button1->click();
    });
    actions.ActionNote->trigger();
    ASSERT_TRUE(endPolls()) << "no note dialog";
    EXPECT_EQ(engine.annotations().of(row).note->text, QStringLiteral("sună înapoi"));
    EXPECT_TRUE(engine.callList()
                    .data(engine.callList().index(0, 1), Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("sună înapoi")));

    window->Action2->trigger();
    whenModal(
        [](QWidget* dialog) { typeLogin(dialog, QStringLiteral("sef"), QStringLiteral("s1")); });
    window->Action1->trigger();
    ASSERT_TRUE(endPolls()) << "no login dialog";
    EXPECT_TRUE(actions.ActionHold->isEnabled());
    EXPECT_FALSE(actions.ActionLiftHold->isEnabled());
    window->DBGrid1->setCurrentIndex(engine.callList().index(0, 0));
    actions.ActionHold->trigger();
    EXPECT_TRUE(engine.annotations().of(row).hold);
}

} // namespace
