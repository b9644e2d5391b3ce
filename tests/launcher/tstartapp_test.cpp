// The launcher window on the offscreen platform, over an engine driven by a manual clock.
#include "launcher/launcherbutton.h"
#include "launcher/launcherengine.h"
#include "launcher/tstartapp.h"
#include "shared/translationstore.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"
#include "tests/support/translatefixture.h"

#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class TStartAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The delivered texts in English, and the command line's 10 s.
        createDatabaseWithTexts(folder, 1);
        engine.FormCreate();
    }

    void advanceSeconds(int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            clock.advanceMs(1000);
            engine.countdown().runDueTimers();
        }
    }

    TestProgramFolder folder;
    ManualClock clock;
    LauncherEngine engine{clock, folder.path(), {u"RESTART"_s, u"10"_s}};
};

TEST_F(TStartAppTest, BorderlessOnTopBarWithoutTaskBarEntryShowingTheCountdown)
{
    TStartApp window(engine);
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_EQ(window.size(), QSize(400, 66));
    EXPECT_NEAR(window.windowOpacity(), 234 / 255.0, 0.01);

    // Built with the design texts, shown with those of the table in the stored language.
    EXPECT_EQ(window.startButton()->toolTip(), u"Porneşte"_s);
    EXPECT_EQ(window.label()->text(), u"Porneşte Calvetra"_s);
    window.show();
    EXPECT_EQ(window.startButton()->toolTip(), u"Start"_s);
    EXPECT_EQ(window.pauseButton()->toolTip(), u"Pause"_s);
    EXPECT_EQ(window.closeButton()->toolTip(), u"Close"_s);
    EXPECT_EQ(window.hideButton()->toolTip(), u"Hide"_s);
    EXPECT_EQ(window.label()->text(), u"Starting Calvetra"_s);
    EXPECT_EQ(window.startButton()->accessibleName(), u"Start"_s);
    const QList<QWidget*> controls{window.progres(),     window.label(),       window.startButton(),
                                   window.pauseButton(), window.closeButton(), window.hideButton()};
    for (QWidget* control : controls) {
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_FALSE(control->accessibleName().isEmpty());
        if (qobject_cast<LauncherButton*>(control)) {
            EXPECT_EQ(control->focusPolicy(), Qt::NoFocus);
        }
    }

    EXPECT_EQ(window.progres()->text(), u"0% · 10 s left"_s);
    advanceSeconds(5);
    EXPECT_EQ(window.progres()->text(), u"50% · 5 s left"_s);
    EXPECT_EQ(window.progres()->value(), 50);

    window.pauseButton()->click();
    EXPECT_TRUE(engine.countdown().isPaused());
    EXPECT_EQ(window.pauseButton()->symbol(), LauncherButton::Symbol::Resume);
    EXPECT_EQ(window.pauseButton()->toolTip(), u"Resume"_s);
    EXPECT_EQ(window.pauseButton()->accessibleName(), u"Resume"_s);
    window.pauseButton()->click();
    EXPECT_EQ(window.pauseButton()->toolTip(), u"Pause"_s);
    EXPECT_EQ(window.pauseButton()->symbol(), LauncherButton::Symbol::Pause);
}

TEST_F(TStartAppTest, ButtonsTakeTheHoverColourWhileTheMouseIsOverThem)
{
    TStartApp window(engine);
    window.show();
    LauncherButton* button = window.closeButton();
    EXPECT_EQ(button->colour(), QColor(0x8D, 0xB2, 0xE3));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(button, &enter);
    EXPECT_EQ(button->colour(), QColor(0xFF, 0xA4, 0x48));
    EXPECT_EQ(window.startButton()->colour(), QColor(0x8D, 0xB2, 0xE3));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
    EXPECT_EQ(button->colour(), QColor(0x8D, 0xB2, 0xE3));
}

TEST_F(TStartAppTest, DraggingTheBarMovesTheWindowWithTheCursor)
{
    TStartApp window(engine);
    window.show();
    window.move(100, 200);
    const QPoint start = window.pos();
    auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(window.progres()->mapFromGlobal(global)), QPointF(global),
                      Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(window.progres(), &e);
    };
    const QPoint grip = start + QPoint(30, 10);
    send(QEvent::MouseButtonPress, grip, Qt::LeftButton);
    send(QEvent::MouseMove, grip + QPoint(40, -25), Qt::LeftButton);
    EXPECT_EQ(window.pos(), start + QPoint(40, -25));
    send(QEvent::MouseMove, grip + QPoint(-60, 70), Qt::LeftButton);
    EXPECT_EQ(window.pos(), start + QPoint(-60, 70));
    send(QEvent::MouseButtonRelease, grip + QPoint(-60, 70), Qt::NoButton);
    send(QEvent::MouseMove, grip + QPoint(300, 300), Qt::NoButton);
    EXPECT_EQ(window.pos(), start + QPoint(-60, 70));
}

TEST_F(TStartAppTest, HiddenLauncherStillStartsTheRecorderAndCloses)
{
    TStartApp window(engine);
    QSignalSpy closed(&window, &TStartApp::closed);
    window.show();
    window.hideButton()->click();
    EXPECT_FALSE(window.isVisible());
    advanceSeconds(10);
    EXPECT_TRUE(engine.countdown().recorderRequested());
    EXPECT_EQ(closed.count(), 0);
    advanceSeconds(1);
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(TStartAppTest, CloseButtonClosesWithoutStartingTheRecorder)
{
    TStartApp window(engine);
    QSignalSpy closed(&window, &TStartApp::closed);
    window.show();
    advanceSeconds(3);
    window.closeButton()->click();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(window.isVisible());
    advanceSeconds(20);
    EXPECT_FALSE(engine.countdown().recorderRequested());
}

// Without a main database every looked-up text is empty: the hints and the label go blank
// (there is no fallback), and the controls keep their names for screen readers.
TEST(TStartAppTextsTest, MissingTextsLeaveTheControlsTheirNames)
{
    TestProgramFolder folder;
    ManualClock clock;
    LauncherEngine engine(clock, folder.path(), {});
    engine.FormCreate();
    TStartApp window(engine);
    window.show();
    EXPECT_TRUE(window.startButton()->toolTip().isEmpty());
    EXPECT_TRUE(window.label()->text().isEmpty());
    EXPECT_EQ(window.startButton()->accessibleName(), u"Porneşte"_s);
    EXPECT_EQ(window.progres()->accessibleName(), u"Porneşte Calvetra"_s);
    EXPECT_EQ(engine.countdown().maximum(), 120);
}

} // namespace
