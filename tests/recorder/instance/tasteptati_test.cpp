#include "recorder/instance/instancewait.h"
#include "recorder/instance/tasteptati.h"
#include "tests/support/manualclock.h"

#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(TAsteptatiTest, ShowsTheSplashWhileTheWaitRunsAndClosesWhenItEnds)
{
    QTemporaryDir root;
    QString error;
    const InstancePlace place =
        InstancePlace::inDirectory(root.path() + QStringLiteral("/guard"), root.path(), &error);
    ASSERT_TRUE(place.isValid()) << qPrintable(error);
    ManualClock clock;
    InstanceWait wait(clock, place); // probes nobody: the wait runs to its last tick
    const QString waiting = QStringLiteral("Se verifică dacă programul rulează deja");
    TAsteptati window(wait, QStringLiteral("Calvetra"), QStringLiteral("Versiunea 2.5"), waiting);

    std::vector<int> shown;
    bool splashVisible = false;
    QTimer::singleShot(0, &window, [&] {
        splashVisible = window.Splash->isVisible();
        while (wait.isTimer1Active()) {
            clock.advanceMs(wait.Timer1IntervalMs());
            wait.Timer1Timer();
            shown.push_back(window.Splash->Progress->value());
        }
    });
    EXPECT_EQ(window.exec(), QDialog::Accepted);

    EXPECT_TRUE(splashVisible);
    EXPECT_FALSE(window.Splash->isVisible());
    EXPECT_EQ(shown, (std::vector<int>{34, 68, 100, 100}));
    EXPECT_EQ(window.geometry(), QRect(-10, -10, 10, 10));
    EXPECT_EQ(window.Splash->size(), QSize(450, 200));
    EXPECT_EQ(window.Splash->ProgramName->text(), QStringLiteral("Calvetra"));
    EXPECT_EQ(window.Splash->Version->pos(), QPoint(300, 40));
    EXPECT_EQ(window.Splash->WaitCaption->text(), waiting);
    EXPECT_EQ(window.Splash->WaitCaption->accessibleName(), waiting);
    EXPECT_EQ(window.Splash->Progress->geometry().topLeft(), QPoint(20, 155));
    EXPECT_EQ(window.Splash->Progress->width(), 405);
}

} // namespace
