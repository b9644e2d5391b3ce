#include "recorder/base/storagetexts.h"
#include "recorder/dialogs/dialogbuttonstyle.h"
#include "recorder/dialogs/toptiuni.h"
#include "tests/recorder/dialogs/modalhelper.h"
#include "tests/recorder/dialogs/optionsfixture.h"
#include "tests/support/deliveredtexts.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class OptionsDialogTest : public OptionsFixture
{
protected:
    void SetUp() override
    {
        OptionsFixture::SetUp();
        startUp();
    }
};

TEST_F(OptionsDialogTest, PagesCaptionsAndAccessibleNames)
{
    TOptiuni dialog(options);
    EXPECT_EQ(dialog.windowTitle(), u"Opţiuni"_s);
    const QStringList pages{u"Culori"_s, u"Coloane"_s, u"Diverse"_s, u"Linii audio"_s,
                            u"Setări linii"_s};
    ASSERT_EQ(dialog.PageControl1->count(), pages.size());
    for (int i = 0; i < pages.size(); ++i)
        EXPECT_EQ(dialog.PageControl1->tabText(i), pages[i]);
    EXPECT_EQ(dialog.SetButton->text(), u"Setează"_s);
    EXPECT_EQ(dialog.CancelButton->text(), u"Renunţă"_s);
    EXPECT_EQ(dialog.InitButton->text(), u"Iniţializare"_s);
    EXPECT_EQ(dialog.Samples[2]->text(), u"Ieşire"_s);
    EXPECT_EQ(dialog.FontCaptions[3]->text(), u"Tip Font Apel"_s);
    EXPECT_EQ(dialog.WidthLabels[3]->text(), u"Numar format / CLIP : "_s);
    EXPECT_EQ(dialog.LineNameLabels[7]->text(), u"Denumire linie 8:"_s);
    EXPECT_EQ(dialog.LineTypes[0]->count(), 9);
    EXPECT_EQ(dialog.LineTypes[0]->itemText(8), u"Trunchi"_s);
    EXPECT_EQ(dialog.Devices[5]->count(), 2) << "every line lists the capture devices";
    EXPECT_EQ(dialog.Devices[5]->itemText(1), u"line2"_s);
    // The retention's caption comes from the lookup, as the main window gives it.
    TranslationStore translations;
    openDeliveredTexts(db, translations, 0);
    dialog.applyStorageTexts(StorageTexts(translations));
    EXPECT_EQ(dialog.KeepArchiveLabel->text(), u"Păstrează arhiva (zile, 0 = oprit):"_s);
    EXPECT_EQ(dialog.KeepArchiveDays->accessibleName(), dialog.KeepArchiveLabel->text());
    expectAccessibleNames(dialog);
    // The three buttons change colour under the pointer.
    EXPECT_EQ(hoverButtonStyleSheet(), u"QPushButton { background-color: #63a0e4; } "
                                       u"QPushButton:hover { background-color: #ffa448; }"_s);
    for (QPushButton* b : {dialog.SetButton, dialog.CancelButton, dialog.InitButton})
        EXPECT_EQ(b->styleSheet(), hoverButtonStyleSheet());

    // Every opening starts on "Culori".
    dialog.show();
    dialog.PageControl1->setCurrentIndex(3);
    dialog.reject();
    dialog.show();
    EXPECT_EQ(dialog.PageControl1->currentIndex(), 0);
    dialog.reject();
}

TEST_F(OptionsDialogTest, SetStoresAndAppliesWhatTheControlsShow)
{
    TOptiuni dialog(options);
    QSignalSpy lines(&options, &OptionsEditor::lineOptionsChanged);
    dialog.show();
    dialog.Devices[1]->setCurrentIndex(1);
    dialog.Active[1]->setChecked(true);
    dialog.LineTypes[1]->setCurrentIndex(7);
    dialog.LineIds[1]->setText(u"105"_s);
    dialog.Visible[1]->setChecked(false);
    QTest::mouseClick(dialog.SetButton, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_TRUE(dialog.lastApplied().has_value());
    EXPECT_TRUE(dialog.lastApplied()->lineRuns[1]);
    EXPECT_EQ(lines.count(), 1);
    EXPECT_EQ(config.lines[1].deviceName, u"line2"_s);
    EXPECT_EQ(config.lines[1].type, 7);
    EXPECT_EQ(s.GetParam_String(u"ID Channel2"_s, {}), u"105"_s);
    EXPECT_FALSE(display.c5Visible);
    EXPECT_EQ(display.title(CallListColumns::C3), callListTitleText(u"ID0070"_s));
}

TEST_F(OptionsDialogTest, AnUnpluggedCardIsShownAbsentAndKeptUnlessAnotherIsChosen)
{
    s.SetParam_String(u"Device channel3"_s, u"USB headset"_s);
    s.SetParam_String(u"Device channel4"_s, u"USB mixer"_s);
    startUp();
    TOptiuni dialog(options);
    TranslationStore translations;
    openDeliveredTexts(db, translations, 1);
    dialog.applyTexts(translations);
    dialog.show();
    ASSERT_EQ(dialog.Devices[2]->count(), 3);
    EXPECT_EQ(dialog.Devices[2]->currentText(), u"USB headset (absent)"_s);
    EXPECT_EQ(dialog.Devices[4]->count(), 2) << "a line without a stored device has no such entry";
    dialog.Devices[3]->setCurrentIndex(0);
    QTest::mouseClick(dialog.SetButton, Qt::LeftButton);
    EXPECT_EQ(s.GetParam_String(u"Device channel3"_s, {}), u"USB headset"_s);
    EXPECT_EQ(s.GetParam_String(u"Device channel4"_s, {}), u"line1"_s);
    EXPECT_EQ(config.lines[2].deviceName, u"USB headset"_s);

    // Shown again: the kept device is still there, the replaced one is gone.
    dialog.show();
    EXPECT_EQ(dialog.Devices[2]->currentText(), u"USB headset (absent)"_s);
    EXPECT_EQ(dialog.Devices[3]->count(), 2);
    EXPECT_EQ(dialog.Devices[3]->currentText(), u"line1"_s);
    dialog.reject();
}

TEST_F(OptionsDialogTest, EnterStoresNothingAndEscapeOrCloseDropTheEdits)
{
    s.SetParam_Integer(u"Type Channel2"_s, 7);
    startUp();
    TOptiuni dialog(options);
    const struct
    {
        const char* row;
        std::function<void(TOptiuni&)> leave;
    } cases[] = {
        {"Escape",
         [](TOptiuni& d) {
             QTest::keyClick(d.Port, Qt::Key_Escape);
         }},
        {"Renunţă",
         [](TOptiuni& d) {
             QTest::mouseClick(d.CancelButton, Qt::LeftButton);
         }},
        {"the window's close button",
         [](TOptiuni& d) {
             d.close();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        whileShown(dialog, [&] {
            dialog.LineTypes[1]->setCurrentIndex(2);
            dialog.PageControl1->setCurrentIndex(2);
            dialog.Port->setFocus();
            dialog.Port->selectAll();
            QTest::keyClicks(dialog.Port, u"77"_s);
            QTest::keyClick(dialog.Port, Qt::Key_Return);
            EXPECT_TRUE(dialog.isVisible()) << "Enter does not close";
            c.leave(dialog);
        });
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        EXPECT_FALSE(s.Param_Exists(u"Port Orvane"_s));
        EXPECT_EQ(config.portOrvane, u"1352"_s);
        EXPECT_EQ(config.lines[1].type, 7);
        EXPECT_EQ(dialog.LineTypes[1]->currentIndex(), 7) << "the stored type shows again";
    }
}

TEST_F(OptionsDialogTest, BoxesAcceptOnlyTheirRanges)
{
    TOptiuni dialog(options);
    dialog.show();
    const struct
    {
        const char* row;
        QSpinBox* box;
        int low, high;
    } ranges[] = {
        {"delay", dialog.Delay, 10, 300},     {"level", dialog.StartLevel, 0, 100},
        {"length", dialog.MinLength, 10, 60}, {"stop", dialog.StopTime, 5, 30},
        {"stall", dialog.StallTime, 1, 60},   {"width", dialog.Widths[4], 0, 50},
    };
    for (const auto& r : ranges) {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(r.box->minimum(), r.low);
        EXPECT_EQ(r.box->maximum(), r.high);
    }
    dialog.Port->clear();
    QTest::keyClicks(dialog.Port, u"1a2.3 4-56789"_s);
    EXPECT_EQ(dialog.Port->text(), u"12345"_s);
    // A width changes by its buttons and keys only.
    dialog.Widths[0]->setValue(20);
    dialog.Widths[0]->setFocus();
    QTest::keyClicks(dialog.Widths[0], u"9"_s);
    EXPECT_EQ(dialog.Widths[0]->value(), 20);
    QTest::keyClick(dialog.Widths[0], Qt::Key_Up);
    EXPECT_EQ(dialog.Widths[0]->value(), 21);
    dialog.reject();
}

TEST_F(OptionsDialogTest, InitializeSetsOnlyThePageShown)
{
    TOptiuni dialog(options);
    dialog.show();
    dialog.Port->setText(u"9"_s);
    dialog.Address->setText(u"10.0.0.1"_s);
    dialog.Widths[0]->setValue(40);
    dialog.StartInTray->setChecked(true);
    dialog.PageControl1->setCurrentIndex(int(OptionsPage::Diverse));
    QTest::mouseClick(dialog.InitButton, Qt::LeftButton);
    EXPECT_EQ(dialog.Port->text(), u"1352"_s);
    EXPECT_EQ(dialog.Address->text(), u"127.0.0.1"_s);
    EXPECT_EQ(dialog.Widths[0]->value(), 40);
    EXPECT_TRUE(dialog.StartInTray->isChecked());
    EXPECT_FALSE(s.Param_Exists(u"Port Orvane"_s)) << "nothing is stored";
    dialog.reject();
}

TEST_F(OptionsDialogTest, ChoosersChangeTheSampleAndTheDisplayOnlyAtSet)
{
    TOptiuni dialog(options);
    dialog.show();
    const CallListDisplay before = display;
    QFont chosen;
    whenModalShown<QFontDialog>([&](QFontDialog& chooser) {
        EXPECT_TRUE(chooser.testOption(QFontDialog::DontUseNativeDialog));
        QFont font = chooser.currentFont();
        font.setPointSize(17);
        font.setBold(true);
        chooser.setCurrentFont(font);
        // The styles offered depend on the fonts installed: what the chooser took counts.
        chosen = chooser.currentFont();
        chooser.accept();
    });
    QTest::mouseClick(dialog.FontButtons[1], Qt::LeftButton);
    EXPECT_EQ(dialog.Samples[1]->font().pointSize(), 17);
    EXPECT_EQ(dialog.Samples[1]->font().family(), chosen.family());
    EXPECT_EQ(dialog.Samples[1]->font().bold(), chosen.bold());

    whenModalShown<QColorDialog>([](QColorDialog& chooser) {
        chooser.setCurrentColor(QColor(0x12, 0x34, 0x56));
        chooser.accept();
    });
    // The caption opens the chooser as its ">" button does.
    QTest::mouseClick(dialog.BackgroundCaptions[1], Qt::LeftButton);
    EXPECT_EQ(dialog.Samples[1]->palette().color(QPalette::Window), QColor(0x12, 0x34, 0x56));

    whenModalShown<QColorDialog>([](QColorDialog& chooser) {
        chooser.setCurrentColor(QColor(0xAB, 0xCD, 0xEF));
        chooser.reject();
    });
    QTest::mouseClick(dialog.FontColourButtons[1], Qt::LeftButton);
    EXPECT_EQ(display, before) << "nothing reaches the list before Setează";

    QTest::mouseClick(dialog.SetButton, Qt::LeftButton);
    const ColourSet& set = display.colourSets.set(2);
    EXPECT_EQ(set.font.pointSize, 17);
    EXPECT_EQ(set.font.bold, chosen.bold());
    EXPECT_EQ(set.font.name, chosen.family());
    EXPECT_EQ(set.background.value, 0x563412u) << "stored as 0x00BBGGRR";
    EXPECT_EQ(set.font.colour.value, 0x800000u) << "the cancelled chooser changed nothing";
    EXPECT_EQ(s.GetParam_Integer(u"Background color2"_s, 0), 0x563412);
}

} // namespace
