// The restart window over its scheduler, offscreen: the enabling rule, "Setează" storing, the
// title-bar button discarding the edits, and its texts from the delivered translation table.
#include "recorder/base/eventlog.h"
#include "recorder/base/recorderfolders.h"
#include "recorder/supervision/restartscheduler.h"
#include "recorder/supervision/trestartapp.h"
#include "shared/database.h"
#include "shared/settingsstore.h"
#include "shared/translationstore.h"
#include "tests/support/manualclock.h"
#include "tests/support/translatefixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A main database with the delivered texts, Romanian set.
class TRestartAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        createDatabaseWithTexts(folder, 0);
        db.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
        ASSERT_TRUE(translations.open(db));
        translations.setState(loadLanguageState(s));
    }

    TestProgramFolder folder;
    Database db{QStringLiteral("CalvetraDatabase"), TestProgramFolder::key()};
    SettingsStore s{db};
    TranslationStore translations;
    ManualClock clock;
    EventLog events{clock};
    RecorderFolders folders = RecorderFolders::compute(folder.path());
    RestartScheduler scheduler{clock, s, events, translations, folders};
};

// Every text the window shows, and every accessible name, by control.
QStringList shownTexts(const TRestartApp& window)
{
    QStringList texts{window.windowTitle(), window.Label1->text(), window.Restart_time->toolTip()};
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            texts << button->text();
        if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
            qobject_cast<const QSpinBox*>(w) || qobject_cast<const QLabel*>(w))
            texts << w->accessibleName();
    }
    return texts;
}

TEST_F(TRestartAppTest, TheScheduleIsEditableOnlyWhileRestartsAreOnAndSetStoresIt)
{
    scheduler.StartApp();
    TRestartApp window(scheduler, translations);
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

    EXPECT_FALSE(scheduler.reloadOnClose());

    // Showing the window arms the reload; a "Setează" refused at the slots keeps the window
    // open with the edits running; the title-bar button then brings the stored schedule back.
    window.show();
    EXPECT_TRUE(scheduler.reloadOnClose());
    db.exec(QStringLiteral("CREATE TRIGGER refused BEFORE UPDATE ON \"Parameters\" WHEN "
                           "NEW.cxn = 'Restart Time2Day1' BEGIN SELECT RAISE(ABORT, 'no'); END"));
    window.Restart[0][1]->setCurrentIndex(9);
    window.AdvSmoothButton1->click();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(scheduler.VerificaRestart(1, QStringLiteral("08:00:00")));
    window.close();
    EXPECT_FALSE(scheduler.VerificaRestart(1, QStringLiteral("08:00:00")));
    EXPECT_TRUE(scheduler.VerificaRestart(1, QStringLiteral("03:00:00")));
    EXPECT_EQ(window.Restart[0][1]->currentIndex(), 4);
}

TEST_F(TRestartAppTest, EveryTextComesFromTheTableAndIsReadAgainInTheNewLanguage)
{
    TRestartApp window(scheduler, translations);
    const QStringList romanian = shownTexts(window);
    struct Expected
    {
        int language;
        const char* title;
        const char* sunday;
        const char* set;
        const char* cancel;
        const char* mondaySlot2;
        bool rightToLeft = false;
    };
    const Expected cases[] = {
        {0, "Repornire aplicație", "Duminică", "Setează", "Renunță", "Luni, ora programată 2"},
        {1, "Application restart", "Sunday", "Apply", "Cancel", "Monday, scheduled hour 2"},
        // Reversed as a whole, after the day and the number filled the slot's name.
        {1, "Application restart", "Sunday", "Apply", "Cancel", "Monday, scheduled hour 2", true},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(testing::Message() << c.language << (c.rightToLeft ? " right to left" : ""));
        LanguageState state;
        state.language = c.language;
        state.forceRightToLeft = c.rightToLeft;
        translations.setState(state);
        window.applyTexts(translations);
        const auto shown = [&c](const char* text) {
            return c.rightToLeft ? DreaptaStanga(QString::fromUtf8(text)) : QString::fromUtf8(text);
        };
        EXPECT_EQ(window.windowTitle(), shown(c.title));
        EXPECT_EQ(window.Ziua[6]->text(), shown(c.sunday));
        EXPECT_EQ(window.AdvSmoothButton1->text(), shown(c.set));
        EXPECT_EQ(window.AdvSmoothButton2->text(), shown(c.cancel));
        EXPECT_EQ(window.Restart[0][1]->accessibleName(), shown(c.mondaySlot2));
        // Nothing it shows is left without a text of this language.
        const QStringList texts = shownTexts(window);
        EXPECT_FALSE(texts.contains(QString())) << qPrintable(texts.join(u'|'));
        if (c.language == 1 && !c.rightToLeft) {
            // Every text was read again: none kept its Romanian form.
            ASSERT_EQ(texts.size(), romanian.size());
            for (qsizetype i = 0; i < texts.size(); ++i)
                EXPECT_NE(texts[i], romanian[i]) << qPrintable(texts[i]);
        }
    }
}

} // namespace
