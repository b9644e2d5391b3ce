#include "launcher/launcherbutton.h"

#include <QPainter>
#include <QPainterPath>

const QColor LauncherButton::kColour = QColor(0x8D, 0xB2, 0xE3);
const QColor LauncherButton::kHoverColour = QColor(0xFF, 0xA4, 0x48);

LauncherButton::LauncherButton(Symbol symbol, QWidget* parent)
    : QToolButton(parent), m_symbol(symbol)
{
    setFixedSize(25, 25);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void LauncherButton::setSymbol(Symbol symbol)
{
    m_symbol = symbol;
    update();
}

void LauncherButton::setHint(const QString& hint)
{
    setToolTip(hint);
    if (!hint.isEmpty())
        setAccessibleName(hint);
}

void LauncherButton::enterEvent(QEnterEvent* event)
{
    m_colour = kHoverColour;
    update();
    QToolButton::enterEvent(event);
}

void LauncherButton::leaveEvent(QEvent* event)
{
    m_colour = kColour;
    update();
    QToolButton::leaveEvent(event);
}

void LauncherButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(m_colour.darker(130), 1));
    p.setBrush(isDown() ? m_colour.darker(115) : m_colour);
    p.drawRoundedRect(box, 4, 4);

    const QColor ink(0x1E, 0x32, 0x50);
    p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(ink);
    const QPointF c = box.center();
    switch (m_symbol) {
    case Symbol::Start:
    case Symbol::Resume: {
        QPainterPath triangle;
        triangle.moveTo(c.x() - 4, c.y() - 6);
        triangle.lineTo(c.x() + 6, c.y());
        triangle.lineTo(c.x() - 4, c.y() + 6);
        triangle.closeSubpath();
        p.drawPath(triangle);
        break;
    }
    case Symbol::Pause:
        p.drawLine(QPointF(c.x() - 3, c.y() - 6), QPointF(c.x() - 3, c.y() + 6));
        p.drawLine(QPointF(c.x() + 3, c.y() - 6), QPointF(c.x() + 3, c.y() + 6));
        break;
    case Symbol::Close:
        p.drawLine(QPointF(c.x() - 5, c.y() - 5), QPointF(c.x() + 5, c.y() + 5));
        p.drawLine(QPointF(c.x() + 5, c.y() - 5), QPointF(c.x() - 5, c.y() + 5));
        break;
    case Symbol::Hide:
        p.drawLine(QPointF(c.x() - 6, c.y() + 5), QPointF(c.x() + 6, c.y() + 5));
        break;
    }
}
