#include "recorder/browser/annotationfilterfields.h"
#include "recorder/browser/tfiltru.h"
#include "shared/database.h"
#include "shared/translationstore.h"
#include "tests/support/deliveredtexts.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Criteria in a failure message.
void PrintTo(const FilterCriteria& c, std::ostream* os)
{
    *os << qPrintable(c.S.toString(Qt::ISODate)) << ' ' << qPrintable(c.T1.toString()) << " .. "
        << qPrintable(c.E.toString(Qt::ISODate)) << ' ' << qPrintable(c.T2.toString()) << " ["
        << qPrintable(c.extension) << "] [" << qPrintable(c.number) << "] [" << qPrintable(c.trunk)
        << "] " << c.incoming << c.outgoing << c.internal << c.messages << c.voiceRecordings
        << c.soundRecordings;
}

namespace {

const QDate kToday(2024, 3, 14);

// Runs `drive` once the modal dialog is up; a dialog the test did not close is closed here,
// so that no test waits on it.
void whileShown(QDialog& dialog, const std::function<void()>& drive)
{
    QTimer::singleShot(0, &dialog, [&dialog, drive] {
        drive();
        if (dialog.isVisible()) {
            ADD_FAILURE() << "the dialog was left open";
            dialog.reject();
        }
    });
}

FilterCriteria defaults(const QDate& day)
{
    FilterCriteria c;
    c.S = day;
    c.E = day;
    return c;
}

class FilterDialogTest : public ::testing::Test
{
protected:
    QList<QCheckBox*> checkBoxes() const
    {
        return {dialog.CheckBox1, dialog.CheckBox2, dialog.CheckBox3,
                dialog.CheckBox4, dialog.CheckBox5, dialog.CheckBox6};
    }

    // Sets every field to values other than the defaults; the criteria they give.
    FilterCriteria fillIn()
    {
        dialog.MonthCalendar1->setSelectedDate(QDate(2024, 3, 1));
        dialog.MonthCalendar2->setSelectedDate(QDate(2024, 3, 31));
        dialog.DateTimePicker1->setTime(QTime(8, 15, 30));
        dialog.DateTimePicker2->setTime(QTime(17, 0, 0));
        if (!dialog.Edit1->isReadOnly()) {
            dialog.Edit1->clear();
            QTest::keyClicks(dialog.Edit1, u"105"_s);
        }
        dialog.Edit2->clear();
        dialog.Edit3->clear();
        QTest::keyClicks(dialog.Edit2, u" 222"_s);
        QTest::keyClicks(dialog.Edit3, u"T1"_s);
        QTest::keyClick(dialog.CheckBox2, Qt::Key_Space);
        QTest::keyClick(dialog.CheckBox6, Qt::Key_Space);
        FilterCriteria c;
        c.S = QDate(2024, 3, 1);
        c.E = QDate(2024, 3, 31);
        c.T1 = QTime(8, 15, 30);
        c.T2 = QTime(17, 0, 0);
        c.extension = dialog.Edit1->text();
        c.number = u" 222"_s;
        c.trunk = u"T1"_s;
        c.outgoing = false;
        c.soundRecordings = false;
        return c;
    }

    ManualClock clock{QDateTime(kToday, QTime(9, 0))};
    TFiltru dialog{clock};
};

TEST_F(FilterDialogTest, StartsWithTheDefaultsAndNamesEveryControl)
{
    EXPECT_EQ(dialog.windowTitle(), u"Filtrare"_s);
    EXPECT_EQ(dialog.criteria(), defaults(kToday));
    for (QCalendarWidget* calendar : {dialog.MonthCalendar1, dialog.MonthCalendar2}) {
        EXPECT_EQ(calendar->firstDayOfWeek(), Qt::Monday);
        EXPECT_EQ(calendar->verticalHeaderFormat(), QCalendarWidget::ISOWeekNumbers);
    }
    for (QTimeEdit* picker : {dialog.DateTimePicker1, dialog.DateTimePicker2})
        EXPECT_EQ(picker->displayFormat(), u"HH:mm:ss"_s);
    EXPECT_EQ(dialog.DateTimePicker2->text(), u"23:59:59"_s);
    EXPECT_FALSE(dialog.Edit1->isReadOnly());

    const QStringList captions = {
        u"De la data"_s,          u"La data"_s, u"De la ora"_s, u"La ora"_s, u"Interior"_s,
        u"Numar format / CLIP"_s, u"Trunchi"_s,
    };
    const QList<QWidget*> fields = {dialog.MonthCalendar1,
                                    dialog.MonthCalendar2,
                                    dialog.DateTimePicker1,
                                    dialog.DateTimePicker2,
                                    dialog.Edit1,
                                    dialog.Edit2,
                                    dialog.Edit3};
    for (int i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(qPrintable(captions[i]));
        EXPECT_EQ(fields[i]->accessibleName(), captions[i]);
    }
    const QStringList boxCaptions = {u"Apeluri intrare"_s,      u"Apeluri iesire"_s,
                                     u"Apeluri interne"_s,      u"Mesaje"_s,
                                     u"Înregistrari apeluri"_s, u"Înregistrare sunet"_s};
    for (int i = 0; i < checkBoxes().size(); ++i) {
        SCOPED_TRACE(qPrintable(boxCaptions[i]));
        EXPECT_EQ(checkBoxes()[i]->text(), boxCaptions[i]);
        EXPECT_EQ(checkBoxes()[i]->accessibleName(), boxCaptions[i]);
    }
    EXPECT_EQ(dialog.Button1->accessibleName(), u"Filtrează"_s);
    EXPECT_EQ(dialog.Button2->accessibleName(), u"Închide"_s);
    // The reset button shows only a picture; its hint names it.
    EXPECT_TRUE(dialog.Button3->text().isEmpty());
    EXPECT_FALSE(dialog.Button3->icon().isNull());
    EXPECT_FALSE(dialog.Button3->toolTip().isEmpty());
    EXPECT_EQ(dialog.Button3->accessibleName(), dialog.Button3->toolTip());
}

TEST_F(FilterDialogTest, FiltreazaGivesTheFieldsAndTheyStayForTheNextShowing)
{
    FilterCriteria expected;
    whileShown(dialog, [&] {
        EXPECT_EQ(dialog.focusWidget(), dialog.Button1);
        expected = fillIn();
        QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    });
    const auto confirmed = dialog.ask();
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(*confirmed, expected);
    EXPECT_EQ(expected.extension, u"105"_s);

    // Cancelled twice, by "Închide" and by Escape: no criteria, and the values are still there.
    const struct
    {
        const char* row;
        std::function<void()> close;
    } cancels[] = {
        {"Închide",
         [&] {
             QTest::mouseClick(dialog.Button2, Qt::LeftButton);
         }},
        {"Escape",
         [&] {
             QTest::keyClick(dialog.focusWidget(), Qt::Key_Escape);
         }},
    };
    for (const auto& c : cancels) {
        SCOPED_TRACE(c.row);
        whileShown(dialog, [&] {
            EXPECT_EQ(dialog.criteria(), expected);
            EXPECT_EQ(dialog.focusWidget(), dialog.Button1);
            c.close();
        });
        EXPECT_FALSE(dialog.ask());
        EXPECT_EQ(dialog.criteria(), expected);
    }
}

TEST_F(FilterDialogTest, TextFieldsHoldNoMoreThanTheArchiveKeeps)
{
    // A pasted text longer than the stored column is cut to the column's size.
    const struct
    {
        const char* field;
        QLineEdit* edit;
        qsizetype size;
    } fields[] = {{"Interior", dialog.Edit1, 15},
                  {"Numar format / CLIP", dialog.Edit2, 25},
                  {"Trunchi", dialog.Edit3, 10}};
    for (const auto& f : fields) {
        SCOPED_TRACE(f.field);
        f.edit->setText(QString(30000, u'7'));
        EXPECT_EQ(f.edit->text().size(), f.size);
    }
    EXPECT_EQ(dialog.criteria().number, QString(25, u'7'));
}

TEST_F(FilterDialogTest, AUsersExtensionFillsInteriorAndCannotBeChanged)
{
    dialog.setUserExtension(u"105"_s);
    whileShown(dialog, [&] {
        EXPECT_TRUE(dialog.Edit1->isReadOnly());
        QTest::keyClicks(dialog.Edit1, u"9"_s);
        QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    });
    const auto confirmed = dialog.ask();
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(confirmed->extension, u"105"_s);

    // A user without extension: the field is editable and the other user's extension gone;
    // what that user types stays.
    dialog.setUserExtension(QString());
    whileShown(dialog, [&] {
        EXPECT_FALSE(dialog.Edit1->isReadOnly());
        EXPECT_TRUE(dialog.Edit1->text().isEmpty());
        QTest::keyClicks(dialog.Edit1, u"200"_s);
        dialog.reject();
    });
    dialog.ask();
    whileShown(dialog, [&] {
        EXPECT_EQ(dialog.Edit1->text(), u"200"_s);
        dialog.reject();
    });
    dialog.ask();
}

TEST_F(FilterDialogTest, ResetPutsBackTodaysDefaultsAndTheExtensionRule)
{
    const struct
    {
        const char* row;
        QString extension;
    } cases[] = {{"no extension", QString()}, {"an extension", u"105"_s}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        dialog.setUserExtension(c.extension);
        clock.advanceMs(24 * 3600 * 1000); // the program has run into the next day
        whileShown(dialog, [&] {
            fillIn();
            QTest::mouseClick(dialog.Button3, Qt::LeftButton);
            EXPECT_TRUE(dialog.isVisible()) << "the reset button does not close the dialog";
            QTest::mouseClick(dialog.Button1, Qt::LeftButton);
        });
        const auto confirmed = dialog.ask();
        ASSERT_TRUE(confirmed);
        FilterCriteria expected = defaults(clock.now().date());
        expected.extension = c.extension;
        EXPECT_EQ(*confirmed, expected);
        EXPECT_EQ(dialog.Edit1->isReadOnly(), !c.extension.isEmpty());
    }
}

TEST_F(FilterDialogTest, TheCalendarsNameMonthsAndDaysInTheInterfaceLanguage)
{
    TestProgramFolder folder;
    Database db(u"texts"_s, TestProgramFolder::key());
    db.open(folder.path() + u"texts.dbe"_s, Database::OpenMode::CreateIfMissing);
    const struct
    {
        const char* row;
        int language;
        QString march;
        QString monday;
    } cases[] = {
        {"Romanian", 0, u"martie"_s, u"lun."_s},
        {"English", 1, u"March"_s, u"Mon"_s},
    };
    dialog.MonthCalendar1->setSelectedDate(QDate(2024, 3, 14));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        TranslationStore translations;
        openDeliveredTexts(db, translations, c.language);
        dialog.applyTexts(translations);
        for (QCalendarWidget* calendar : {dialog.MonthCalendar1, dialog.MonthCalendar2}) {
            auto* month = calendar->findChild<QToolButton*>(u"qt_calendar_monthbutton"_s);
            ASSERT_NE(month, nullptr);
            EXPECT_EQ(calendar->locale().monthName(3), c.march);
            EXPECT_EQ(calendar->locale().dayName(1, QLocale::ShortFormat), c.monday);
        }
        EXPECT_EQ(
            dialog.MonthCalendar1->findChild<QToolButton*>(u"qt_calendar_monthbutton"_s)->text(),
            c.march);
    }
}

TEST_F(FilterDialogTest, TheNoteAndEvidenceHoldConditionsAreNamedGivenAndReset)
{
    AnnotationFilterFields& fields = *dialog.AnnotationFields;
    EXPECT_EQ(fields.Edit1->accessibleName(), u"Notă conţine"_s);
    EXPECT_EQ(fields.CheckBox1->accessibleName(), u"Doar probe"_s);
    EXPECT_TRUE(dialog.criteria().noteText.isEmpty());
    EXPECT_FALSE(dialog.criteria().heldOnly);
    QTest::keyClicks(fields.Edit1, u"Martor, 2"_s);
    QTest::keyClick(fields.CheckBox1, Qt::Key_Space);
    EXPECT_EQ(dialog.criteria().noteText, u"Martor, 2"_s);
    EXPECT_TRUE(dialog.criteria().heldOnly);
    dialog.resetFields();
    EXPECT_TRUE(dialog.criteria().noteText.isEmpty());
    EXPECT_FALSE(dialog.criteria().heldOnly);
}

} // namespace
