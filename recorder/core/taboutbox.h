#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TranslationStore;

// The about box: product name, version, the maker's web and mail addresses, "Bine".
class TAboutbox : public QDialog
{
    Q_OBJECT

public:
    static inline const QString kWebAddress = QStringLiteral("https://www.calvetra.ro");
    static inline const QString kMailAddress = QStringLiteral("suport@calvetra.ro");

    explicit TAboutbox(QWidget* parent = nullptr);

    QLabel* Version = nullptr;
    QPushButton* AdvSmoothButton1 = nullptr;

    // The interface texts of the current language.
    void applyTexts(const TranslationStore& tr);
};
