#pragma once

#include "recorder/archive/callrecordrow.h"
#include "recorder/browser/calllistorder.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class Database;

// The call list's rows: the monitor view over the live table "Records" on the main connection,
// restricted to the user's extension when there is one, in the monitor's order or the order of
// the last title click. Rows are read as the view asks for them, a batch at a time.
//
// refresh() follows "Records" after a store or a trim without rebuilding the list: rows that
// are gone are removed, new rows are inserted where the order puts them, and changed rows
// report dataChanged, so that a view keeps its selection. Connect it to
// CallRecordWriter::recordsChanged while the monitor view is shown.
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

    // Opens the monitor view: the rows of "Records" whose extension is `userExtension` (all rows
    // when it is empty), by record id ascending. True when the rows could be read.
    bool openMonitor(const QString& userExtension);
    // Reads the list again in the order a click on the title of `column` gives, with the same
    // restriction. True when the rows could be read.
    bool sortByTitle(int column);

    // The titles shown in the header, by column; a column without one shows its untranslated
    // title. `rightAligned` aligns the titles of the shown columns C1 to C8 to the right.
    // The recording now loaded in the player: the call-type cell of its row tells screen
    // readers that it plays.
    void setPlayingRecordingId(const QString& id) { m_playingRecordingId = id; }

    void setTitles(const QStringList& titles, bool rightAligned);

    bool isOpen() const { return m_open; }
    const ListOrder& order() const { return m_order; }
    const QString& userExtension() const { return m_extension; }
    // The row at `row` (0 <= row < rowCount()).
    const CallRecordRow& rowAt(int row) const { return m_rows.at(size_t(row)); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

public Q_SLOTS:
    // Brings the rows read so far up to date with "Records"; nothing while the list is closed.
    // aboutToRefresh and refreshed enclose the changes it makes, so that a view can tell the
    // rows that arrived from the rows it fetched itself.
    void refresh();

Q_SIGNALS:
    void aboutToRefresh();
    void refreshed();

private:
    // `limit` rows (all when negative) from `offset` in the list's order; nullopt when the
    // query failed (traced with `where`).
    std::optional<std::vector<CallRecordRow>> read(const QString& extension, const ListOrder& order,
                                                   qint64 limit, qint64 offset, const char* where);
    bool reopen(const QString& extension, const ListOrder& order, const char* where);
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
};
