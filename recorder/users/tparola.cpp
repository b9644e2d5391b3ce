#include "recorder/users/tparola.h"

#include "recorder/base/captions.h"
#include "shared/translationstore.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TParola::TParola(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Autentificare"));
    setAccessibleName(windowTitle());
    Label1 = new QLabel(QStringLiteral("Introduceţi numele si parola"), this);
    Label2 = new QLabel(QStringLiteral("Utilizator"), this);
    Label3 = new QLabel(QStringLiteral("Parolă"), this);
    Edit1 = new QLineEdit(this);
    Edit2 = new QLineEdit(this);
    Edit2->setEchoMode(QLineEdit::Password);
    Edit2->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    Label2->setBuddy(Edit1);
    Label3->setBuddy(Edit2);
    Button1 = new QPushButton(QStringLiteral("Bine"), this);
    Button2 = new QPushButton(QStringLiteral("Renunţă"), this);
    Button1->setAutoDefault(false);
    Button2->setAutoDefault(false);

    for (QLabel* label : {Label1, Label2, Label3})
        label->setAccessibleName(label->text());
    Edit1->setAccessibleName(Label2->text());
    Edit2->setAccessibleName(Label3->text());
    Button1->setAccessibleName(Button1->text());
    Button2->setAccessibleName(Button2->text());

    auto* boxes = new QGridLayout;
    boxes->addWidget(Label2, 0, 0);
    boxes->addWidget(Edit1, 0, 1);
    boxes->addWidget(Label3, 1, 0);
    boxes->addWidget(Edit2, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    Message = new QLabel(this);
    Message->setAccessibleName(QStringLiteral("Mesaj"));
    Message->setWordWrap(true);
    Message->setStyleSheet(QStringLiteral("QLabel { color: #a00000; }"));
    Message->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(boxes);
    layout->addWidget(Message);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &TParola::confirm);
    connect(Edit1, &QLineEdit::returnPressed, this, &TParola::confirm);
    connect(Edit2, &QLineEdit::returnPressed, this, &TParola::confirm);
    // Escape reaches QDialog::reject, as "Renunţă" does.
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TParola::applyTexts(const TranslationStore& tr)
{
    setWindowTitle(tr.GetTranslation(QStringLiteral("ID0053")));
    setAccessibleCaption(this, windowTitle());
    setCaption(Label1, tr.GetTranslation(QStringLiteral("ID0119")));
    setCaption(Label2, tr.GetTranslation(QStringLiteral("ID0120")));
    setCaption(Label3, tr.GetTranslation(QStringLiteral("ID0121")));
    setAccessibleCaption(Edit1, Label2->text());
    setAccessibleCaption(Edit2, Label3->text());
    setCaption(Button1, tr.GetTranslation(QStringLiteral("ID0041")));
    setCaption(Button2, tr.GetTranslation(QStringLiteral("ID0042")));
}

LoginEntry TParola::ask()
{
    exec();
    LoginEntry entry{EnteredName, EnteredPassword, LoginConfirmed};
    // The password goes to the caller only; the dialog keeps none between showings.
    EnteredPassword.clear();
    return entry;
}

AskLogin TParola::asker()
{
    return [this] {
        return ask();
    };
}

void TParola::askUntil(const std::function<QString(const LoginEntry&)>& check)
{
    m_check = check;
    exec();
    m_check = nullptr;
    EnteredPassword.clear();
}

void TParola::confirm()
{
    EnteredName = Edit1->text();
    EnteredPassword = Edit2->text();
    LoginConfirmed = true;
    if (m_check) {
        const QString refused = m_check({EnteredName, EnteredPassword, true});
        EnteredPassword.clear();
        if (!refused.isEmpty()) {
            LoginConfirmed = false;
            showMessage(refused);
            Edit2->clear();
            Edit2->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    accept();
}

void TParola::showMessage(const QString& text)
{
    Message->setText(text);
    Message->setAccessibleName(text.isEmpty() ? QStringLiteral("Mesaj") : text);
    Message->setVisible(!text.isEmpty());
}

void TParola::done(int result)
{
    if (result != Accepted)
        LoginConfirmed = false;
    Edit1->clear();
    Edit2->clear();
    QDialog::done(result);
}

void TParola::clearEntry()
{
    EnteredName.clear();
    EnteredPassword.clear();
    LoginConfirmed = false;
    Edit1->clear();
    Edit2->clear();
    showMessage(QString());
}

void TParola::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        clearEntry();
    QDialog::showEvent(event);
    Edit1->setFocus(Qt::OtherFocusReason);
}

void TParola::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Edit1->setFocus(Qt::ActiveWindowFocusReason);
}
