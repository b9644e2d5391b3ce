#pragma once

#include <QDialog>
#include <QString>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TranslationStore;

// The note dialog "Notă pe apel": the row it is about, the note's text (at most
// AnnotationArchive::kMaxNoteChars characters; empty removes the note), "Salvează nota" and
// "Renunţă".
class TNota : public QDialog
{
    Q_OBJECT

public:
    explicit TNota(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;        // the row
    QLabel* Label2 = nullptr;        // what the text is
    QPlainTextEdit* Memo1 = nullptr; // the note
    QPushButton* Button1 = nullptr;  // "Salvează nota"
    QPushButton* Button2 = nullptr;  // "Renunţă"

    void applyTexts(const TranslationStore& tr);
    // Shows the dialog for the row described by `row` with `text`: the new text when saved.
    std::optional<QString> ask(const QString& row, const QString& text);
};
