#pragma once

#include <QDialog>
#include <QString>
#include <array>

class AudioLines;
class QFileDialog;
class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
class TranslationStore;

// The audio lines window: the eight lines side by side, each with its caption, its level
// meter and its player's buttons and texts. It only holds controls; what they show comes from
// the lines' players (LinePlayer). Shown modally; closing it only hides it, and the lines
// record on.
class TLiniiAudio : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kLines = 8;
    static constexpr int kButtons = 10;

    // The controls of one line.
    struct LineControls
    {
        QLabel* Label = nullptr;
        // The line's capture device.
        QLabel* LbDevice = nullptr;
        // Meter segments, [0] the lowest.
        std::array<QFrame*, 10> VolCh{};
        QLabel* LbDur = nullptr;
        QLabel* LbVol = nullptr;
        // Player buttons by position, [0] is position 01.
        std::array<QToolButton*, kButtons> But{};
    };

    explicit TLiniiAudio(AudioLines& lines, QWidget* parent = nullptr);
    ~TLiniiAudio() override;

    const LineControls& lineControls(int n) const
    {
        return m_controls.at(static_cast<size_t>(n - 1));
    }
    // The interface texts of the current language: the title, the line labels, the buttons'
    // hints and "Închide"; the line captions follow the message texts.
    void applyTexts(const TranslationStore& tr);

    // "Închide".
    QPushButton* AdvSmoothButton1 = nullptr;
    // The save dialog of button 08.
    QFileDialog* sd = nullptr;

    // Button 08 of line n: asks where to save the line's audio, then saves it there.
    void SaveClick(int n);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* createLine(int n);
    void buttonClicked(int n, int position);
    void refreshLine(int n);
    void paintButton(QWidget* button, bool lineActive);

    AudioLines& m_lines;
    std::array<LineControls, kLines> m_controls;
    QString m_lastFolder;
    // "%1" the device's name; the text of a line without a device.
    QString m_deviceText = QStringLiteral("Dispozitiv: %1");
    QString m_noDeviceText = QStringLiteral("Niciun dispozitiv");
    bool m_rightToLeft = false;
};
