#pragma once

#include "recorder/dialogs/optionseditor.h"
#include "shared/translationstore.h"

#include <QDialog>
#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

// The options dialog "Opţiuni": five pages over an OptionsEditor. Every opening shows the
// running values; "Setează" hands the controls to the editor and confirms them, "Renunţă",
// Escape and the window's close button drop the edits. Enter in a box does nothing: only a
// click (or Space) on "Setează" stores.
class StorageTexts;

class TOptiuni : public QDialog
{
    Q_OBJECT

public:
    explicit TOptiuni(OptionsEditor& editor, QWidget* parent = nullptr);

    static constexpr int kSets = 4;

    QTabWidget* PageControl1 = nullptr;
    // "Culori", in the order of the colour sets 1 to 4: "Mesagerie", "Intrare", "Ieşire",
    // "Intern".
    std::array<QLabel*, kSets> Samples{};
    std::array<QLabel*, kSets> FontCaptions{};
    std::array<QPushButton*, kSets> FontButtons{};
    std::array<QLabel*, kSets> FontColourCaptions{};
    std::array<QPushButton*, kSets> FontColourButtons{};
    std::array<QLabel*, kSets> BackgroundCaptions{};
    std::array<QPushButton*, kSets> BackgroundButtons{};
    QCheckBox* ColorsDisplay = nullptr;
    // "Coloane": widths of C1 to C8; "Vizibil" of C4, C5, C6.
    std::array<QLabel*, 8> WidthLabels{};
    std::array<QSpinBox*, 8> Widths{};
    std::array<QCheckBox*, 3> Visible{};
    // "Diverse".
    QCheckBox* Automatic = nullptr;
    QSpinBox* Delay = nullptr;
    QLabel* KeepArchiveLabel = nullptr;
    QSpinBox* KeepArchiveDays = nullptr;
    QCheckBox* Outgoing = nullptr;
    QCheckBox* Intern = nullptr;
    QCheckBox* Incoming = nullptr;
    QCheckBox* CloseWithPassword = nullptr;
    QCheckBox* CloseInTray = nullptr;
    QCheckBox* StartInTray = nullptr;
    QCheckBox* AddRecordingTime = nullptr;
    QLabel* PortLabel = nullptr;
    QLineEdit* Port = nullptr;
    QLabel* AddressLabel = nullptr;
    QLineEdit* Address = nullptr;
    QPushButton* OtherSettingsButton = nullptr;
    QPushButton* RestartButton = nullptr;
    // "Linii audio".
    std::array<QLabel*, kLineCount> LineLabels{};
    std::array<QComboBox*, kLineCount> Devices{};
    std::array<QCheckBox*, kLineCount> Active{};
    // "Setări linii".
    std::array<QLabel*, kLineCount> LineNameLabels{};
    std::array<QLineEdit*, kLineCount> LineIds{};
    std::array<QComboBox*, kLineCount> LineTypes{};
    QLabel* StartLevelLabel = nullptr;
    QSpinBox* StartLevel = nullptr;
    QLabel* MinLengthLabel = nullptr;
    QSpinBox* MinLength = nullptr;
    QLabel* StopTimeLabel = nullptr;
    QSpinBox* StopTime = nullptr;
    QLabel* StallTimeLabel = nullptr;
    QSpinBox* StallTime = nullptr;
    QLabel* RecallMinutesLabel = nullptr;
    QSpinBox* RecallMinutes = nullptr;
    // Bottom.
    QPushButton* SetButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* InitButton = nullptr;

    // The interface texts of the current language. The line type lists get the texts of the
    // nine types in their fixed order and keep their selections.
    void applyTexts(const TranslationStore& tr);

    // The design captions of the line types, by index.
    static QStringList lineTypeCaptions();

    // What the last "Setează" did; empty before the first.
    const std::optional<OptionsApplied>& lastApplied() const { return m_lastApplied; }

    void reject() override;
    // The retention's caption and the accessible name of its number, from the lookup (at
    // creation and when the language changes).
    void applyStorageTexts(const StorageTexts& texts);

Q_SIGNALS:
    // "Alte setari" and "Repornire aplicatie": the dialogs they open belong to the main window.
    void otherSettingsRequested();
    void restartScheduleRequested();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildColoursPage();
    QWidget* buildColumnsPage();
    QWidget* buildGeneralPage();
    QWidget* buildLinesPage();
    QWidget* buildLineSettingsPage();
    void fillDevices();
    // Selects the line's device; an absent one is shown as an entry after the listed devices.
    void showDevice(QComboBox* list, const OptionsLine& line);
    QString absentDeviceCaption(const QString& name) const;
    void showValues(const OptionsValues& values);
    OptionsValues collect() const;
    void paintSample(int set);
    void chooseFont(int set);
    void chooseFontColour(int set);
    void chooseBackground(int set);
    void confirm();
    void initialize();

    OptionsEditor& m_editor;
    ColourSets m_samples;
    QStringList m_shownDevices;
    // The interface texts last applied, for the captions filled at showing.
    TranslationStore m_texts;
    std::optional<OptionsApplied> m_lastApplied;
};
