#include "recorder/dialogs/taltesetari.h"
#include "tests/recorder/dialogs/modalhelper.h"
#include "tests/recorder/dialogs/optionsfixture.h"
#include "tests/support/deliveredtexts.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class OtherSettingsDialogTest : public OptionsFixture
{
protected:
    void SetUp() override
    {
        OptionsFixture::SetUp();
        startUp();
    }
};

TEST_F(OtherSettingsDialogTest, CaptionsRangesAndAccessibleNames)
{
    TAlteSetari dialog(other);
    EXPECT_EQ(dialog.windowTitle(), u"Alte setări"_s);
    EXPECT_EQ(dialog.SearchPLabel->text(), u"Căutare mesaj +"_s);
    EXPECT_EQ(dialog.SearchMLabel->text(), u"Căutare mesaj -"_s);
    EXPECT_EQ(dialog.MonitorRowsLabel->text(), u"Număr înregistrări monitor : "_s);
    EXPECT_EQ(dialog.MultipleRecords->text(), u"Înregistrări multiple"_s);
    for (QSlider* slider : {dialog.SearchP, dialog.SearchM}) {
        EXPECT_EQ(slider->minimum(), 60);
        EXPECT_EQ(slider->maximum(), 300);
    }
    EXPECT_EQ(dialog.MonitorRows->minimum(), 1);
    EXPECT_EQ(dialog.MonitorRows->maximum(), 1000);
    expectAccessibleNames(dialog);
}

TEST_F(OtherSettingsDialogTest, ShowsTheStoredValuesAndSetAppliesThem)
{
    TAlteSetari dialog(other);
    whileShown(dialog, [&] {
        EXPECT_EQ(dialog.SearchP->value(), 120);
        EXPECT_EQ(dialog.SearchPValue->text(), u"120 sec."_s);
        EXPECT_EQ(dialog.MonitorRows->value(), 200);
        EXPECT_EQ(dialog.focusWidget(), dialog.SearchP);
        QTest::keyClick(dialog.SearchP, Qt::Key_End);
        EXPECT_EQ(dialog.SearchPValue->text(), u"300 sec."_s);
        dialog.MonitorRows->selectAll();
        QTest::keyClicks(dialog.MonitorRows, u"5000"_s);
        EXPECT_EQ(dialog.MonitorRows->value(), 500) << "the digit past the maximum is refused";
        dialog.MonitorRows->setValue(50);
        QTest::keyClick(dialog.MonitorRows, Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible()) << "Enter does not store";
        EXPECT_FALSE(s.Param_Exists(u"Search P"_s));
        QTest::mouseClick(dialog.SetButton, Qt::LeftButton);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(config.searchP, QTime(0, 5, 0));
    EXPECT_EQ(config.searchM, QTime(0, 2, 0));
    EXPECT_EQ(config.monitorRows, 50);
    EXPECT_EQ(s.GetParam_Integer(u"Search P"_s, 0), 300);
}

TEST_F(OtherSettingsDialogTest, SecondsLabelsAreFilledBeforeTheyAreReversed)
{
    TAlteSetari dialog(other);
    TranslationStore translations;
    openDeliveredTexts(db, translations, 1, true);
    dialog.applyTexts(translations);
    EXPECT_EQ(dialog.SearchPValue->text(), DreaptaStanga(u"120 s"_s));
    dialog.SearchM->setValue(75);
    EXPECT_EQ(dialog.SearchMValue->text(), DreaptaStanga(u"75 s"_s));
}

TEST_F(OtherSettingsDialogTest, EscapeDropsAndInitializeSetsTheDefaults)
{
    s.SetParam_Integer(u"Search M"_s, 200);
    TAlteSetari dialog(other);
    whileShown(dialog, [&] {
        EXPECT_EQ(dialog.SearchM->value(), 200);
        dialog.MultipleRecords->setChecked(true);
        QTest::mouseClick(dialog.InitButton, Qt::LeftButton);
        EXPECT_EQ(dialog.SearchM->value(), 120);
        EXPECT_FALSE(dialog.MultipleRecords->isChecked());
        dialog.SearchP->setValue(61);
        QTest::keyClick(dialog.SearchP, Qt::Key_Escape);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(dialog.SearchM->value(), 200);
    EXPECT_EQ(dialog.SearchP->value(), 120);
    EXPECT_EQ(s.GetParam_Integer(u"Search M"_s, 0), 200);
    EXPECT_EQ(config.searchP, QTime(0, 1, 30));
    EXPECT_FALSE(config.multipleRecords);
}

} // namespace
