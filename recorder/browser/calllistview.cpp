#include "recorder/browser/calllistview.h"

#include "recorder/browser/calllistcolumns.h"
#include "recorder/browser/calllistdelegate.h"
#include "recorder/browser/calllistmodel.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <algorithm>

using namespace CallListColumns;

CallListView::CallListView(CallListModel& model, QWidget* parent)
    : QTableView(parent), m_model(model), m_delegate(new CallListDelegate(model, this)),
      m_popup(new QMenu(this))
{
    setModel(&m_model);
    setItemDelegate(m_delegate);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    // Tab and Shift+Tab leave the grid for the ribbon; the arrow keys move between the cells.
    setTabKeyNavigation(false);
    setSortingEnabled(false);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    setAccessibleName(QStringLiteral("Lista apeluri"));
    setAccessibleDescription(
        QStringLiteral("Apelurile şi înregistrările; dublu clic pe Tip apel porneşte redarea"));

    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &CallListView::titleClicked);
    connect(&m_model, &CallListModel::aboutToRefresh, this, &CallListView::beforeRefresh);
    connect(&m_model, &CallListModel::refreshed, this, &CallListView::afterRefresh);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.column() == C8)
            Q_EMIT recordingCellDoubleClicked();
    });

    applyDisplay(m_display);
    setEnabled(false);
    setVisible(false);
}

CallListView::~CallListView() = default;

void CallListView::applyDisplay(const CallListDisplay& display)
{
    m_display = display;
    m_delegate->setDisplay(display);

    const QFont base = fontOfSpec(display.colourSets.baseFont());
    setFont(base);
    const int characterWidth = std::max(1, QFontMetrics(base).averageCharWidth());
    int rowHeight = 0;
    for (int n = 1; n <= 4; ++n)
        rowHeight =
            std::max(rowHeight, QFontMetrics(fontOfSpec(display.colourSets.set(n).font)).height());
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(rowHeight + 4);

    QStringList titles;
    for (int column = 0; column < Count; ++column) {
        titles << display.title(column);
        setColumnHidden(column, !display.visible(column));
        if (column < kShownCount)
            setColumnWidth(column, display.widths[size_t(column)] * characterWidth);
    }
    m_model.setTitles(titles, display.rightAlignment);
    viewport()->update();
}

void CallListView::setPlayingRecordingId(const QString& id)
{
    m_playingRecordingId = id;
    m_model.setPlayingRecordingId(id);
    m_delegate->setPlayingRecordingId(id);
    viewport()->update(QRect(columnViewportPosition(C8), 0, columnWidth(C8), viewport()->height()));
}

void CallListView::moveToLastRow()
{
    while (m_model.canFetchMore(QModelIndex()))
        m_model.fetchMore(QModelIndex());
    const int rows = m_model.rowCount();
    if (rows == 0)
        return;
    const QModelIndex last = m_model.index(rows - 1, currentColumnOrFirst());
    setCurrentIndex(last);
    scrollTo(last);
}

std::optional<CallRecordRow> CallListView::currentRecord() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || current.row() >= m_model.rowCount())
        return std::nullopt;
    return m_model.rowAt(current.row());
}

void CallListView::setPopupActions(const QList<QAction*>& actions)
{
    m_popup->clear();
    m_popup->addActions(actions);
}

void CallListView::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_popup->actions().isEmpty())
        return;
    m_popup->popup(event->globalPos());
    event->accept();
}

void CallListView::titleClicked(int column)
{
    if (m_model.sortByTitle(column))
        moveToLastRow();
}

void CallListView::beforeRefresh()
{
    const QModelIndex current = currentIndex();
    const int rows = m_model.rowCount();
    m_followNewRows =
        !current.isValid() || (current.row() == rows - 1 && !m_model.canFetchMore(QModelIndex()));
    m_lastRecordBefore = rows > 0 ? m_model.rowAt(rows - 1).cnp : QString();
}

void CallListView::afterRefresh()
{
    const int rows = m_model.rowCount();
    if (!m_followNewRows || rows == 0)
        return;
    // Only rows that arrived move the operator; a refresh that changed or removed rows leaves
    // the current row where it is.
    if (m_model.rowAt(rows - 1).cnp == m_lastRecordBefore)
        return;
    const QModelIndex last = m_model.index(rows - 1, currentColumnOrFirst());
    setCurrentIndex(last);
    scrollTo(last);
}

int CallListView::currentColumnOrFirst() const
{
    const QModelIndex current = currentIndex();
    if (current.isValid() && !isColumnHidden(current.column()))
        return current.column();
    return C1;
}
