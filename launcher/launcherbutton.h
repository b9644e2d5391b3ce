#pragma once

#include <QColor>
#include <QToolButton>

// A 25 × 25 picture button of the launcher: a coloured square with a drawn symbol, which
// takes the hover colour while the mouse is over it. It is outside the tab order and shows a
// hand cursor; its hint is its tooltip and its accessible name.
class LauncherButton : public QToolButton
{
    Q_OBJECT

public:
    enum class Symbol
    {
        Start,
        Pause,
        Resume,
        Close,
        Hide,
    };
    // 0x00BBGGRR 0xE3B28D and 0x48A4FF.
    static const QColor kColour;
    static const QColor kHoverColour;

    LauncherButton(Symbol symbol, QWidget* parent = nullptr);

    void setSymbol(Symbol symbol);
    Symbol symbol() const { return m_symbol; }
    // The tooltip and, when not empty, the accessible name (an empty text would leave the
    // button without a name).
    void setHint(const QString& hint);
    QColor colour() const { return m_colour; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Symbol m_symbol;
    QColor m_colour = kColour;
};
