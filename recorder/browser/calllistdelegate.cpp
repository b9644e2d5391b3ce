#include "recorder/browser/calllistdelegate.h"

#include "recorder/browser/annotationmarks.h"
#include "recorder/browser/calllistcolumns.h"
#include "recorder/browser/calllistmodel.h"

#include <QAbstractItemView>
#include <QPainter>
#include <algorithm>

namespace {

QPalette::ColorRole qtRole(PaletteRole role)
{
    switch (role) {
    case PaletteRole::Window:
        return QPalette::Window;
    case PaletteRole::WindowText:
        return QPalette::WindowText;
    case PaletteRole::Base:
        return QPalette::Base;
    case PaletteRole::Text:
        return QPalette::Text;
    case PaletteRole::Button:
        return QPalette::Button;
    case PaletteRole::ButtonText:
        return QPalette::ButtonText;
    case PaletteRole::Light:
        return QPalette::Light;
    case PaletteRole::Midlight:
        return QPalette::Midlight;
    case PaletteRole::Mid:
        return QPalette::Mid;
    case PaletteRole::Dark:
        return QPalette::Dark;
    case PaletteRole::Shadow:
        return QPalette::Shadow;
    case PaletteRole::Highlight:
        return QPalette::Highlight;
    case PaletteRole::HighlightedText:
        return QPalette::HighlightedText;
    case PaletteRole::Link:
        return QPalette::Link;
    case PaletteRole::PlaceholderText:
        return QPalette::PlaceholderText;
    case PaletteRole::ToolTipBase:
        return QPalette::ToolTipBase;
    case PaletteRole::ToolTipText:
        return QPalette::ToolTipText;
    }
    return QPalette::Base;
}

// The pixels between a cell's edge and its text.
constexpr int kTextMargin = 3;

} // namespace

QColor resolveDesignColour(DesignColour colour, const QPalette& palette)
{
    if (!colour.isSystem())
        return QColor::fromRgb(colour.argb());
    if (const auto role = colour.paletteRole())
        return palette.color(qtRole(*role));
    return {};
}

QFont fontOfSpec(const FontSpec& spec)
{
    QFont font(spec.name);
    font.setPointSize(std::max(1, spec.pointSize));
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    return font;
}

CallListDelegate::CallListDelegate(const CallListModel& model, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model)
{}

void CallListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const bool selected = view && view->currentIndex() == index;
    const CallRecordRow& row = m_model.rowAt(index.row());
    const CellLook look =
        cellLook(row, index.row() + 1, selected, m_display.coloursDisplay, m_display.colourSets);
    const QPalette& palette = option.palette;

    painter->save();
    if (look.background) {
        const QColor background = resolveDesignColour(*look.background, palette);
        if (background.isValid())
            painter->fillRect(option.rect, background);
    }

    const RowIcon icon =
        index.column() == CallListColumns::C8 ? iconOf(row, m_playingRecordingId) : RowIcon::None;
    if (icon != RowIcon::None) {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(option.rect, m_icons.picture(icon));
        painter->restore();
        return;
    }

    // Without a font of its own the cell takes the grid's base font, colour set 1's.
    const FontSpec& spec = look.font ? *look.font : m_display.colourSets.baseFont();
    painter->setFont(look.font ? fontOfSpec(spec) : option.font);
    const QColor text = resolveDesignColour(spec.colour, palette);
    painter->setPen(text.isValid() ? text : palette.color(QPalette::Text));

    const QVariant alignment = index.data(Qt::TextAlignmentRole);
    const Qt::Alignment align = alignment.isValid()
                                    ? alignment.value<Qt::Alignment>()
                                    : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter);
    QRect textRect = option.rect.adjusted(kTextMargin, 0, -kTextMargin, 0);
    if (index.column() == CallListColumns::C1) {
        if (const RowAnnotations* annotations = m_model.annotationsAt(index.row())) {
            painter->save();
            textRect.setRight(option.rect.right() - AnnotationMarks::draw(painter, option.rect,
                                                                          *annotations,
                                                                          kTextMargin));
            painter->restore();
        }
    }
    const QString shown = painter->fontMetrics().elidedText(index.data(Qt::DisplayRole).toString(),
                                                            Qt::ElideRight, textRect.width());
    painter->drawText(textRect, int(align) | Qt::TextSingleLine, shown);
    painter->restore();
}
