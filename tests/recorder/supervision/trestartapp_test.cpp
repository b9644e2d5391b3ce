// The restart window over its scheduler, offscreen: the enabling rule, "Setează" storing, and
// the title-bar button discarding the edits.
#include "recorder/base/eventlog.h"
#include "recorder/base/recorderfolders.h"
#include "recorder/supervision/restartscheduler.h"
#include "recorder/supervision/trestartapp.h"
#include "tests/support/manualclock.h"
#include "tests/support/settingsfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace {

class TRestartAppTest : public SettingsFixture
{
protected:
    ManualClock clock;
    EventLog events{clock};
    RecorderFolders folders = RecorderFolders::compute(folder.path());
    RestartScheduler scheduler{clock, s, events, folders};
};

TEST_F(TRestartAppTest, TheScheduleIsEditableOnlyWhileRestartsAreOnAndSetStoresIt)
{
    scheduler.StartApp();
    TRestartApp window(scheduler);
    window.show();
    EXPECT_FALSE(window.Restart_activ->isChecked());
    EXPECT_FALSE(window.Ziua[0]->isEnabled());
    EXPECT_FALSE(window.Restart[6][3]->isEnabled());
    EXPECT_FALSE(window.Restart_time->isEnabled());
    EXPECT_TRUE(window.calculator_lock->isEnabled());
    EXPECT_EQ(window.Restart[0][0]->count(), 25);
    EXPECT_EQ(window.Restart[0][0]->itemText(24), QStringLiteral("23:00:00"));
    EXPECT_EQ(window.Restart_time->minimum(), 10);
    EXPECT_EQ(window.Restart_time->maximum(), 90);

    window.Restart_activ->click();
    EXPECT_TRUE(window.Ziua[0]->isEnabled());
    EXPECT_TRUE(window.Restart[6][3]->isEnabled());
    window.Ziua[0]->setChecked(true);
    window.Restart[0][1]->setCurrentIndex(4);
    window.AdvSmoothButton1->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(s.GetParam_Boolean(QStringLiteral("Restart active"), false));
    EXPECT_EQ(s.GetParam_Integer(QStringLiteral("Restart Time2Day1"), 0), 4);
    EXPECT_TRUE(scheduler.VerificaRestart(1, QStringLiteral("03:00:00")));

    // Edited again and closed with the title-bar button: the stored schedule is shown again.
    window.show();
    window.Ziua[0]->setChecked(false);
    window.close();
    EXPECT_TRUE(scheduler.values().days[0]);
    EXPECT_TRUE(window.Ziua[0]->isChecked());
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (qobject_cast<QCheckBox*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QPushButton*>(w) || qobject_cast<QSpinBox*>(w)) {
            EXPECT_FALSE(w->accessibleName().isEmpty()) << qPrintable(w->objectName());
        }
    }
}

} // namespace
