#pragma once

#include "recorder/archive/callrecordrow.h"
#include "recorder/browser/calllistorder.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class AnnotationCache;
class Database;
class ResultPages;
class TranslationStore;
struct RowAnnotations;

// The call list's rows: the monitor view over the live table "Records" on the main connection,
// restricted to the user's extension when there is one, in the monitor's order or the order of
// the last title click. Rows are read as the view asks for them, a batch at a time.
//
// refresh() follows "Records" after a store or a trim without rebuilding the list: rows that
// are gone are removed, new rows are inserted where the order puts them, and changed rows
// report dataChanged, so that a view keeps its selection. Connect it to
// CallRecordWriter::recordsChanged while the monitor view is shown.
//
// The filter view shows the filter's result, MEMORY."Temp" on the filter's connection, as a
// snapshot: ordered by date, time and extension, or by the last title click (the first click
// on any title sorts ascending), never following "Records". Its rows are numbered once per
// order and read a page at a time by position (ResultPages): the count is known at once and
// the last row is read without the rows before it, however many there are.
//
// A query that fails is traced and leaves the list as it was (closed before it was first
// opened).
class CallListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int kDefaultFetchSize = 256;

    explicit CallListModel(Database& db, int fetchSize = kDefaultFetchSize,
                           QObject* parent = nullptr);
    ~CallListModel() override;

    // Opens the monitor view: the rows of "Records" whose extension is `userExtension` (all rows
    // when it is empty), by record id ascending. True when the rows could be read.
    bool openMonitor(const QString& userExtension);
    // Reads the list again in the order a click on the title of `column` gives, with the same
    // restriction. True when the rows could be read.
    bool sortByTitle(int column);

    // Opens the filter view over the filter's result MEMORY."Temp" on `filterConnection`, in
    // date, time and extension order. True when the result could be read.
    bool openFilter(Database& filterConnection);
    // Closes the list (no rows), as while a filter is being built; the filter's positions are
    // dropped.
    void close();
    bool isFilterView() const { return m_filterView; }
    // Pages of the filter's result read since the filter view was opened or sorted.
    qint64 filterPagesRead() const;

    // The titles shown in the header, by column; a column without one shows its untranslated
    // title. `rightAligned` aligns the titles of the shown columns C1 to C8, and the values of
    // C1 to C7, to the right.
    // The recording now loaded in the player: the call-type cell of its row tells screen
    // readers that it plays.
    void setPlayingRecordingId(const QString& id) { m_playingRecordingId = id; }

    void setTitles(const QStringList& titles, bool rightAligned);

    // Where the rows' notes and evidence holds are read, and the texts their tooltips are
    // made of; without them no row shows any. Both must outlive the model.
    void setAnnotations(AnnotationCache* annotations, const TranslationStore* texts);
    // What is noted on the row at `row`; null when nothing is (or without annotations).
    const RowAnnotations* annotationsAt(int row) const;

    bool isOpen() const { return m_open; }
    const ListOrder& order() const { return m_order; }
    const QString& userExtension() const { return m_extension; }
    // The row at `row` (0 <= row < rowCount()).
    CallRecordRow rowAt(int row) const;
    // The row of the monitor view whose record id (CNP) is `cnp` among the rows read; -1 when
    // none is, and always in the filter view.
    int rowOfRecord(const QString& cnp) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

public Q_SLOTS:
    // Brings the rows read so far up to date with "Records"; nothing while the list is closed
    // or shows the filter view.
    // aboutToRefresh and refreshed enclose the changes it makes, so that a view can tell the
    // rows that arrived from the rows it fetched itself.
    void refresh();
    // The notes or holds of `day` changed: they are read again and the rows drawn anew.
    void annotationsChanged(const QDate& day);

Q_SIGNALS:
    void aboutToRefresh();
    void refreshed();

private:
    // `limit` rows (all when negative) from `offset` in the list's order; nullopt when the
    // query failed (traced with `where`).
    std::optional<std::vector<CallRecordRow>> read(const QString& extension, const ListOrder& order,
                                                   qint64 limit, qint64 offset, const char* where);
    bool reopen(const QString& extension, const ListOrder& order, const char* where);
    bool reopenFilter(Database& connection, const ListOrder& order, const char* where);
    // Turns the rows into `fresh` with removals, insertions and changes; a changed order of
    // the rows that stay becomes a layout change.
    void follow(std::vector<CallRecordRow> fresh);
    void relayout(std::vector<CallRecordRow> fresh);

    Database& m_db;
    int m_fetchSize;
    bool m_open = false;
    QString m_extension;
    ListOrder m_order = ListOrder::monitor();
    std::vector<CallRecordRow> m_rows;
    // More rows are in the query than were read.
    bool m_more = false;
    QString m_playingRecordingId;
    QStringList m_titles;
    bool m_titlesRightAligned = false;
    // The filter view: its rows by position, on the filter's connection.
    bool m_filterView = false;
    std::unique_ptr<ResultPages> m_pages;
    AnnotationCache* m_annotations = nullptr;
    const TranslationStore* m_annotationTexts = nullptr;
};
