#pragma once

#include "recorder/users/usersession.h"

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class TranslationStore;

// The login dialog "Autentificare": a user name, a password and "Bine" / "Renunţă". Every
// showing starts empty with the focus in the name box; Enter in either box confirms, Escape
// cancels. The boxes are emptied again when it closes, so that no password stays in a hidden
// window.
class TParola : public QDialog
{
    Q_OBJECT

public:
    explicit TParola(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;       // "Introduceţi numele si parola"
    QLabel* Label2 = nullptr;       // "Utilizator"
    QLabel* Label3 = nullptr;       // "Parolă"
    QLineEdit* Edit1 = nullptr;     // the user name
    QLineEdit* Edit2 = nullptr;     // the password
    QPushButton* Button1 = nullptr; // "Bine"
    QPushButton* Button2 = nullptr; // "Renunţă"
    QLabel* Message = nullptr;      // why the last "Bine" did not log in; hidden when empty

    // The results of the last showing.
    QString EnteredName;
    QString EnteredPassword;
    bool LoginConfirmed = false;

    // The interface texts of the current language.
    void applyTexts(const TranslationStore& tr);

    // Shows the dialog modally and answers what was entered.
    LoginEntry ask();
    // ask() as the login session wants it; valid as long as the dialog lives.
    AskLogin asker();
    // Shows the dialog modally; each "Bine" hands the entry to `check`, and the dialog stays
    // open with the text it answers (the password box emptied) until it answers an empty text
    // or the dialog is cancelled.
    void askUntil(const std::function<QString(const LoginEntry&)>& check);

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void confirm();
    void clearEntry();
    void showMessage(const QString& text);

    std::function<QString(const LoginEntry&)> m_check;
};
