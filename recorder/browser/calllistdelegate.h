#pragma once

#include "recorder/browser/calllistdisplay.h"
#include "recorder/browser/rowicons.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QStyledItemDelegate>

class CallListModel;

// The colour a design colour stands for: a plain colour as it is, a system colour as the
// palette's colour of its role; an invalid colour for a system number the desktop does not
// define (the caller then keeps its own).
QColor resolveDesignColour(DesignColour colour, const QPalette& palette);
// The font a colour set describes.
QFont fontOfSpec(const FontSpec& spec);

// Draws a data cell of the call list as the row's look decides (rowlook.h): the current cell
// of the view in the selection colours, otherwise the row's colour set when colours are shown,
// otherwise alternating backgrounds; in the call-type column a row with a recording gets its
// icon stretched over the cell instead of the text.
class CallListDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    CallListDelegate(const CallListModel& model, QObject* parent = nullptr);

    void setDisplay(const CallListDisplay& display) { m_display = display; }
    void setPlayingRecordingId(const QString& id) { m_playingRecordingId = id; }
    const RowIcons& icons() const { return m_icons; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // The hint of the picture under the cursor in the call-type column; empty elsewhere.
    QString pictureHint(const QModelIndex& index) const;
    // Shows pictureHint as the cell's tooltip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    const CallListModel& m_model;
    CallListDisplay m_display;
    QString m_playingRecordingId;
    RowIcons m_icons;
};
