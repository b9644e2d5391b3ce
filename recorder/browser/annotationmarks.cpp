#include "recorder/browser/annotationmarks.h"

#include "recorder/archive/annotationarchive.h"

#include <QPainter>
#include <QPixmap>
#include <algorithm>

namespace AnnotationMarks {

namespace {

void drawSheet(QPainter* painter, const QRect& sheet)
{
    painter->setPen(QPen(QColor(0x80, 0x60, 0x00), 1));
    painter->setBrush(QColor(0xFF, 0xE0, 0x40));
    painter->drawRect(sheet);
    const int step = std::max(2, sheet.height() / 4);
    for (int y = sheet.top() + step; y < sheet.bottom() - 1; y += step)
        painter->drawLine(sheet.left() + 2, y, sheet.right() - 2, y);
}

void drawDisc(QPainter* painter, const QRect& disc, bool lifted)
{
    painter->setPen(QPen(lifted ? QColor(0x60, 0x60, 0x60) : QColor(0x80, 0x00, 0x00), 1));
    painter->setBrush(lifted ? QColor(0xB0, 0xB0, 0xB0) : QColor(0xD0, 0x10, 0x10));
    painter->drawEllipse(disc);
    const int side = disc.width();
    painter->setPen(QPen(Qt::white, std::max(2, side / 6)));
    painter->drawLine(disc.left() + side / 4, disc.center().y(), disc.right() - side / 4,
                      disc.center().y());
}

} // namespace

int draw(QPainter* painter, const QRect& cell, const RowAnnotations& annotations, int margin)
{
    const int side = std::max(8, std::min(cell.height() - 4, 14));
    int right = cell.right() - margin;
    const int top = cell.top() + (cell.height() - side) / 2;
    painter->setRenderHint(QPainter::Antialiasing);
    if (annotations.hold) {
        drawDisc(painter, QRect(right - side + 1, top, side, side), false);
        right -= side + 2;
    }
    if (annotations.note) {
        const int width = side * 3 / 4;
        drawSheet(painter, QRect(right - width + 1, top, width, side));
        right -= width + 2;
    }
    return cell.right() - right;
}

QIcon icon(Picture picture)
{
    constexpr int kSide = 32;
    QPixmap pixmap(kSide, kSide);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (picture == Picture::Note)
        drawSheet(&painter, QRect(6, 2, kSide - 12, kSide - 4));
    else
        drawDisc(&painter, QRect(3, 3, kSide - 6, kSide - 6), picture == Picture::LiftedHold);
    painter.end();
    return QIcon(pixmap);
}

} // namespace AnnotationMarks
