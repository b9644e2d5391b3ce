#pragma once

#include "recorder/browser/filtercriteria.h"

#include <QDialog>
#include <QString>
#include <optional>

class AnnotationFilterFields;
class Clock;
class QCalendarWidget;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class TranslationStore;

// The filter dialog "Filtrare": a date and time range and the conditions on extension,
// number, trunk and kind. It is created once and keeps its values from one showing to the
// next; the reset button puts back the defaults (today, 00:00:00 to 23:59:59, empty texts,
// every kind on). When the logged-in user has an extension, "Interior" shows it and cannot be
// changed. "Filtrează" confirms, "Închide" and Escape cancel.
class TFiltru : public QDialog
{
    Q_OBJECT

public:
    explicit TFiltru(const Clock& clock, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;                  // "De la data"
    QLabel* Label2 = nullptr;                  // "La data"
    QLabel* Label3 = nullptr;                  // "De la ora"
    QLabel* Label4 = nullptr;                  // "La ora"
    QLabel* Label5 = nullptr;                  // "Interior"
    QLabel* Label6 = nullptr;                  // "Numar format / CLIP"
    QLabel* Label7 = nullptr;                  // "Trunchi"
    QCalendarWidget* MonthCalendar1 = nullptr; // start day S
    QCalendarWidget* MonthCalendar2 = nullptr; // end day E
    QTimeEdit* DateTimePicker1 = nullptr;      // T1
    QTimeEdit* DateTimePicker2 = nullptr;      // T2
    QLineEdit* Edit1 = nullptr;                // extension
    QLineEdit* Edit2 = nullptr;                // number or caller identity
    QLineEdit* Edit3 = nullptr;                // trunk
    QCheckBox* CheckBox1 = nullptr;            // "Apeluri intrare"
    QCheckBox* CheckBox2 = nullptr;            // "Apeluri iesire"
    QCheckBox* CheckBox3 = nullptr;            // "Apeluri interne"
    QCheckBox* CheckBox4 = nullptr;            // "Mesaje"
    QCheckBox* CheckBox5 = nullptr;            // "Înregistrari apeluri"
    QCheckBox* CheckBox6 = nullptr;            // "Înregistrare sunet"
    QPushButton* Button1 = nullptr;            // "Filtrează"
    QPushButton* Button2 = nullptr;            // "Închide"
    QPushButton* Button3 = nullptr;            // reset to the defaults (an icon, no caption)
    // The conditions on notes and evidence holds.
    AnnotationFilterFields* AnnotationFields = nullptr;

    // The extension of the logged-in user (empty: none); applied at the next showing and reset.
    void setUserExtension(const QString& extension);
    const QString& userExtension() const { return m_userExtension; }

    // The interface texts of the current language.
    void applyTexts(const TranslationStore& tr);

    // What the fields say now.
    FilterCriteria criteria() const;
    // Shows the dialog modally: the criteria when "Filtrează" was pressed, nullopt otherwise.
    std::optional<FilterCriteria> ask();

    // Every field to its default, "Interior" by the extension rule.
    void resetFields();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyUserExtension();

    const Clock& m_clock;
    QString m_userExtension;
    // "Interior" holds the user's extension put there by the rule, not a typed text.
    bool m_extensionFromUser = false;
};
