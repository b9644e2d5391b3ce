#include "recorder/base/eventlog.h"
#include "recorder/core/terrorlog.h"
#include "tests/support/manualclock.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class EventWindowTest : public ::testing::Test
{
protected:
    ManualClock clock;
    EventLog log{clock};
    TErrorLog window{log};
};

TEST_F(EventWindowTest, ShowsEventsCollectedWhileClosedAndTheOnesThatArriveWhileOpen)
{
    EXPECT_EQ(window.windowTitle(), QStringLiteral(" Monitor evenimente"));
    EXPECT_TRUE(window.Memo1->isReadOnly());
    EXPECT_EQ(window.AdvSmoothButton1->text(), QStringLiteral("Şterge"));
    EXPECT_EQ(window.AdvSmoothButton2->text(), QStringLiteral("Închide"));

    log.Evenimente(QStringLiteral("before opening"));
    window.show();
    EXPECT_EQ(window.Memo1->toPlainText(),
              QStringLiteral("[2024-03-14 10:00:00] = before opening"));
    clock.advanceMs(1000);
    log.Evenimente(QStringLiteral("while open"));
    EXPECT_EQ(window.Memo1->toPlainText(), QStringLiteral("[2024-03-14 10:00:00] = before opening\n"
                                                          "[2024-03-14 10:00:01] = while open"));
}

TEST_F(EventWindowTest, ClearEmptiesTheLogAndCloseEndsTheModalWindow)
{
    log.Evenimente(QStringLiteral("one"));
    QTimer::singleShot(0, &window, [this] {
        EXPECT_TRUE(window.isMaximized());
        window.AdvSmoothButton1->click();
        EXPECT_TRUE(log.lines().isEmpty());
        EXPECT_TRUE(window.Memo1->toPlainText().isEmpty());
        window.AdvSmoothButton2->click();
    });
    window.execMaximised();
    EXPECT_FALSE(window.isVisible());
    // The log goes on collecting while the window is closed.
    log.Evenimente(QStringLiteral("two"));
    EXPECT_EQ(log.lines().size(), 1);
}

} // namespace
