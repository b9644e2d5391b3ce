#pragma once

#include <QWidget>
#include <array>

class LineWatch;
class QLabel;

// The status bar's indicators of the lines: one compact label per line that is on, showing
// whether it records, listens or has failed (LineWatch decides; this only shows it), with the
// line named in its tooltip and accessible text. Every operator sees them, whatever the rights.
class LineIndicators : public QWidget
{
    Q_OBJECT

public:
    explicit LineIndicators(LineWatch& watch, QWidget* parent = nullptr);

    // Every indicator anew, in the current language.
    void applyTexts();
    QLabel* indicator(int line) const { return m_labels.at(static_cast<size_t>(line - 1)); }

private:
    void showLine(int line);

    LineWatch& m_watch;
    std::array<QLabel*, 8> m_labels{};
};
