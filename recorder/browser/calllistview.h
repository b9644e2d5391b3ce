#pragma once

#include "recorder/archive/callrecordrow.h"
#include "recorder/browser/calllistdisplay.h"

#include <QList>
#include <QTableView>
#include <optional>

class CallListDelegate;
class CallListModel;
class QAction;
class QMenu;

// The grid of the main window over the call list. It shows what the model and the display
// settings decide: widths in characters of the base font (colour set 1's), C4 to C6 shown as
// set, the code-only columns never; rows drawn by CallListDelegate. A click on a title sorts
// the list by it and moves to the last row. While the list follows "Records", rows that arrive
// take the operator along when the current row was the last one (or there was none); otherwise
// the current row stays, by its record, and nothing scrolls.
//
// The grid starts disabled and hidden; the main window shows it after a login.
class CallListView : public QTableView
{
    Q_OBJECT

public:
    explicit CallListView(CallListModel& model, QWidget* parent = nullptr);
    ~CallListView() override;

    // Applies widths, visible columns, titles, base font and colours, and repaints.
    void applyDisplay(const CallListDisplay& display);
    const CallListDisplay& display() const { return m_display; }

    // The recording now loaded in the player (empty: none); repaints the call-type cells.
    void setPlayingRecordingId(const QString& id);
    const QString& playingRecordingId() const { return m_playingRecordingId; }

    // Makes the last row of the list current and scrolls to it (all rows are read first).
    void moveToLastRow();
    // The row of the current cell; nullopt when there is none.
    std::optional<CallRecordRow> currentRecord() const;

    // The actions of the popup menu, in the order it shows them.
    void setPopupActions(const QList<QAction*>& actions);
    QMenu* popupMenu() const { return m_popup; }

    CallListDelegate& delegate() const { return *m_delegate; }

Q_SIGNALS:
    // A double-click on a cell of the call-type column (C8), the shortcut to playback.
    void recordingCellDoubleClicked();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void titleClicked(int column);
    void beforeRefresh();
    void afterRefresh();
    // The current cell's column, or the first shown column when there is no current cell.
    int currentColumnOrFirst() const;

    CallListModel& m_model;
    CallListDelegate* m_delegate;
    QMenu* m_popup;
    CallListDisplay m_display;
    QString m_playingRecordingId;
    // Taken before a refresh: whether the operator was on the list's last row (or nowhere),
    // and the list's last record then.
    bool m_followNewRows = false;
    QString m_lastRecordBefore;
};
