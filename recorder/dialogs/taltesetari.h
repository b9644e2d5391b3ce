#pragma once

#include "recorder/dialogs/othersettings.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class TranslationStore;

// The dialog "Alte setări": the two search windows as sliders in seconds, the live table size
// and "Înregistrări multiple", over an OtherSettingsEditor. Every opening shows the stored
// values; only "Setează" stores and applies them, and Enter in a box does not.
class TAlteSetari : public QDialog
{
    Q_OBJECT

public:
    explicit TAlteSetari(OtherSettingsEditor& editor, QWidget* parent = nullptr);

    QLabel* SearchPLabel = nullptr;
    QSlider* SearchP = nullptr;
    QLabel* SearchPValue = nullptr;
    QLabel* SearchMLabel = nullptr;
    QSlider* SearchM = nullptr;
    QLabel* SearchMValue = nullptr;
    QLabel* MonitorRowsLabel = nullptr;
    QSpinBox* MonitorRows = nullptr;
    QCheckBox* MultipleRecords = nullptr;
    QPushButton* SetButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* InitButton = nullptr;

    // The text beside a slider: "%1 sec." in the current language.
    QString secondsText(int seconds) const;
    // The interface texts of the current language.
    void applyTexts(const TranslationStore& tr);

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showValues(const OtherSettingsValues& values);
    OtherSettingsValues collect() const;
    void confirm();
    void initialize();

    OtherSettingsEditor& m_editor;
    // The seconds template as stored, and whether the filled text is reversed.
    QString m_secondsFormat = QStringLiteral("%1 sec.");
    bool m_reverseTexts = false;
};
