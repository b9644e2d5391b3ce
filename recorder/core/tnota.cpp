#include "recorder/core/tnota.h"

#include "recorder/archive/annotationarchive.h"
#include "recorder/base/captions.h"
#include "shared/translationstore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TNota::TNota(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Notă pe apel"));
    setAccessibleName(windowTitle());
    Label1 = new QLabel(this);
    Label1->setAccessibleName(QStringLiteral("Apel"));
    Label2 = new QLabel(QStringLiteral("Textul notei (gol: fără notă):"), this);
    Label2->setAccessibleName(accessibleCaption(Label2->text()));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setAccessibleName(Label2->accessibleName());
    Memo1->setTabChangesFocus(true);
    Label2->setBuddy(Memo1);
    Button1 = new QPushButton(QStringLiteral("Salvează nota"), this);
    Button2 = new QPushButton(QStringLiteral("Renunţă"), this);
    Button1->setAccessibleName(Button1->text());
    Button2->setAccessibleName(Button2->text());
    Button1->setDefault(true);
    Button2->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(Memo1, 1);
    layout->addLayout(buttons);
    resize(420, 260);

    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // The text is held to what the archive keeps.
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = Memo1->toPlainText();
        if (text.size() > AnnotationArchive::kMaxNoteChars)
            Memo1->setPlainText(text.left(AnnotationArchive::kMaxNoteChars));
    });
}

void TNota::applyTexts(const TranslationStore& tr)
{
    setWindowTitle(tr.GetTranslation(QStringLiteral("ID1407")));
    setAccessibleCaption(this, windowTitle());
    setCaption(Label2, tr.GetTranslation(QStringLiteral("ID1408")));
    setAccessibleCaption(Memo1, Label2->text());
    setCaption(Button1, tr.GetTranslation(QStringLiteral("ID1420")));
    setCaption(Button2, tr.GetTranslation(QStringLiteral("ID1421")));
}

std::optional<QString> TNota::ask(const QString& row, const QString& text)
{
    Label1->setText(row);
    Memo1->setPlainText(text);
    Memo1->setFocus(Qt::OtherFocusReason);
    if (exec() != Accepted)
        return std::nullopt;
    return Memo1->toPlainText();
}
