#pragma once

#include "recorder/supervision/restartschedule.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class RestartScheduler;
class TranslationStore;

// The restart window "Restartare aplicatie" over a RestartScheduler: scheduled restarts on or
// off, the seven days with four hours each, the launcher's countdown and the workstation lock.
// "Setează" stores and closes; "Renunţă", Escape and the title-bar button discard the edits.
// Every text it shows comes from the translation table.
class TRestartApp : public QDialog
{
    Q_OBJECT

public:
    // Built with the texts of `translations` in its language.
    TRestartApp(RestartScheduler& scheduler, const TranslationStore& translations,
                QWidget* parent = nullptr);

    // Reads every text of the window again from `translations` (after the language changed):
    // the title, the captions, the hint of the delay and the controls' accessible names.
    void applyTexts(const TranslationStore& translations);

    QCheckBox* Restart_activ = nullptr;
    // Ziua1 ... Ziua7: Monday ... Sunday.
    std::array<QCheckBox*, RestartScheduleValues::kDays> Ziua{};
    // Restart11 ... Restart74: day, then slot.
    std::array<std::array<QComboBox*, RestartScheduleValues::kSlots>, RestartScheduleValues::kDays>
        Restart{};
    QSpinBox* Restart_time = nullptr;
    QLabel* DelayLabel = nullptr; // the delay's caption
    // The caption above each column of hour lists.
    std::array<QLabel*, RestartScheduleValues::kSlots> HourLabel{};
    QCheckBox* calculator_lock = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* AdvSmoothButton1 = nullptr; // "Setează"
    QPushButton* AdvSmoothButton2 = nullptr; // "Renunţă"

    // The enabling rule over the controls.
    void Restart_activClick();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showValues(const RestartScheduleValues& values);
    RestartScheduleValues collect() const;
    void AdvSmoothButton1Click();

    RestartScheduler& m_scheduler;
};
