#include "recorder/users/tparola.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Runs `drive` once the modal dialog is up; a dialog the keys did not close is closed here,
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

TEST(LoginDialogTest, EnterInEitherBoxConfirmsAndEscapeCancels)
{
    TParola dialog;
    const struct
    {
        const char* row;
        QLineEdit* TParola::*box;
        Qt::Key key;
        LoginEntry expected;
    } cases[] = {
        {"Enter in the name box", &TParola::Edit1, Qt::Key_Return, {u"ana"_s, u"p a'ss"_s, true}},
        {"Enter in the password box",
         &TParola::Edit2,
         Qt::Key_Enter,
         {u"ana"_s, u"p a'ss"_s, true}},
        {"Escape", &TParola::Edit2, Qt::Key_Escape, {QString(), QString(), false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        whileShown(dialog, [&] {
            QTest::keyClicks(dialog.Edit1, u"ana"_s);
            QTest::keyClicks(dialog.Edit2, u"p a'ss"_s);
            QTest::keyClick(dialog.*c.box, c.key);
        });
        const LoginEntry entry = dialog.ask();
        EXPECT_EQ(entry.EnteredName, c.expected.EnteredName);
        EXPECT_EQ(entry.EnteredPassword, c.expected.EnteredPassword);
        EXPECT_EQ(entry.LoginConfirmed, c.expected.LoginConfirmed);
        EXPECT_EQ(dialog.LoginConfirmed, c.expected.LoginConfirmed);
        // Nothing typed stays in the closed dialog.
        EXPECT_TRUE(dialog.Edit2->text().isEmpty());
    }
}

TEST(LoginDialogTest, ButtonsConfirmAndCancel)
{
    TParola dialog;
    const AskLogin ask = dialog.asker();
    whileShown(dialog, [&] {
        QTest::keyClicks(dialog.Edit1, u"dan"_s);
        QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    });
    const LoginEntry confirmed = ask();
    EXPECT_TRUE(confirmed.LoginConfirmed);
    EXPECT_EQ(confirmed.EnteredName, u"dan"_s);
    EXPECT_TRUE(confirmed.EnteredPassword.isEmpty());

    whileShown(dialog, [&] {
        QTest::keyClicks(dialog.Edit1, u"dan"_s);
        QTest::mouseClick(dialog.Button2, Qt::LeftButton);
    });
    EXPECT_FALSE(ask().LoginConfirmed);
}

TEST(LoginDialogTest, EveryShowingStartsEmptyWithTheFocusInTheNameBox)
{
    TParola dialog;
    whileShown(dialog, [&] {
        QTest::keyClicks(dialog.Edit1, u"ana"_s);
        dialog.Edit2->setFocus();
        QTest::keyClicks(dialog.Edit2, u"secret"_s);
        QTest::keyClick(dialog.Edit2, Qt::Key_Return);
    });
    const LoginEntry entry = dialog.ask();
    ASSERT_TRUE(entry.LoginConfirmed);
    EXPECT_EQ(entry.EnteredPassword, u"secret"_s);
    EXPECT_TRUE(dialog.EnteredPassword.isEmpty()) << "the closed dialog keeps no password";
    EXPECT_TRUE(dialog.Edit2->text().isEmpty());

    bool checked = false;
    whileShown(dialog, [&] {
        EXPECT_TRUE(dialog.Edit1->text().isEmpty());
        EXPECT_TRUE(dialog.Edit2->text().isEmpty());
        EXPECT_TRUE(dialog.EnteredName.isEmpty());
        EXPECT_TRUE(dialog.EnteredPassword.isEmpty());
        EXPECT_FALSE(dialog.LoginConfirmed);
        EXPECT_EQ(dialog.focusWidget(), dialog.Edit1);
        checked = true;
        QTest::keyClick(dialog.Edit1, Qt::Key_Escape);
    });
    EXPECT_FALSE(dialog.ask().LoginConfirmed);
    EXPECT_TRUE(checked);
}

TEST(LoginDialogTest, TextsMaskAndAccessibleNames)
{
    TParola dialog;
    EXPECT_EQ(dialog.windowTitle(), u"Autentificare"_s);
    EXPECT_EQ(dialog.Label1->text(), u"Introduceţi numele si parola"_s);
    EXPECT_EQ(dialog.Label2->text(), u"Utilizator"_s);
    EXPECT_EQ(dialog.Label3->text(), u"Parolă"_s);
    EXPECT_EQ(dialog.Button1->text(), u"Bine"_s);
    EXPECT_EQ(dialog.Button2->text(), u"Renunţă"_s);
    EXPECT_EQ(dialog.Edit2->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.Edit1->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(dialog.Edit2->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                               dialog.Edit2),
              u'*');
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        SCOPED_TRACE(w->metaObject()->className());
        EXPECT_FALSE(w->accessibleName().isEmpty());
    }
}

} // namespace
