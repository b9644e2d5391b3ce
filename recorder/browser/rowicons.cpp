#include "recorder/browser/rowicons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QImage blank()
{
    QImage image(RowIcons::kWidth, RowIcons::kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A filled bubble in the middle and two arcs of sound to its right.
QImage voice()
{
    QImage image = blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor green(0x2E, 0x7D, 0x32);
    p.setPen(Qt::NoPen);
    p.setBrush(green);
    p.drawEllipse(QRectF(15, 2, 18, 13));
    QPainterPath tail;
    tail.moveTo(18, 12);
    tail.lineTo(14, 17);
    tail.lineTo(23, 14);
    p.drawPath(tail);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(green, 1.6));
    p.drawArc(QRectF(31, 3, 7, 12), -60 * 16, 120 * 16);
    p.drawArc(QRectF(33, 0, 10, 18), -60 * 16, 120 * 16);
    return image;
}

// A grey square struck through: something was kept, but not speech.
QImage notVoice()
{
    QImage image = blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor grey(0x75, 0x75, 0x75);
    p.setPen(Qt::NoPen);
    p.setBrush(grey);
    p.drawRect(QRectF(16, 1, 16, 16));
    p.setPen(QPen(QColor(0xF5, 0xF5, 0xF5), 2));
    p.drawLine(QPointF(18, 15), QPointF(22, 11));
    p.drawLine(QPointF(26, 7), QPointF(30, 3));
    return image;
}

// A blue play triangle.
QImage playing()
{
    QImage image = blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x0D, 0x47, 0xA1), 1));
    p.setBrush(QColor(0x19, 0x76, 0xD2));
    const QPointF triangle[] = {{16, 1}, {16, 17}, {34, 9}};
    p.drawPolygon(triangle, 3);
    return image;
}

} // namespace

RowIcons::RowIcons() : m_pictures{voice(), notVoice(), playing()} {}

const QImage& RowIcons::picture(RowIcon icon) const
{
    switch (icon) {
    case RowIcon::Voice:
        return m_pictures[0];
    case RowIcon::NotVoice:
        return m_pictures[1];
    case RowIcon::Playing:
        return m_pictures[2];
    case RowIcon::None:
        break;
    }
    return m_none;
}
