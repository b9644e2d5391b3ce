#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class TranslationStore;
struct FilterCriteria;

// The filter dialog's conditions on the rows' annotations: "Notă conţine" (a text inside the
// row's note, in any letter case) and "Doar probe" (only rows under an evidence hold).
class AnnotationFilterFields : public QWidget
{
    Q_OBJECT

public:
    explicit AnnotationFilterFields(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;       // "Notă conţine"
    QLineEdit* Edit1 = nullptr;     // the text
    QCheckBox* CheckBox1 = nullptr; // "Doar probe"

    // Writes what the fields say into `criteria`.
    void fill(FilterCriteria& criteria) const;
    void reset();
    void applyTexts(const TranslationStore& tr);
};
