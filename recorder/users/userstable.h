#pragma once

#include "recorder/fieldeditor/fieldeditorsettings.h"

#include <QAbstractTableModel>
#include <QString>
#include <QVariant>
#include <array>
#include <optional>
#include <vector>

class Database;
class RecordIdGenerator;

// The editable rows of the users window: every row of "Users" ordered by C0, as a table of the
// columns C0 ... C5 and CNP, with the pending edit or insert of one row.
//
// The stored password (C1) is never read into memory and never given out: its cell is empty
// for display and edit. Text written into C1 is the row's new password; posting stores its
// salted hash, and a row posted without a new password keeps the C1 it has. Every value goes
// to the database as a bound parameter. A failed write leaves the table and the database as
// they were (the pending change is cancelled) and says so in a warning that never holds a
// password.
class UsersTable : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        C0,
        C1,
        C2,
        C3,
        C4,
        C5,
        CNP,
        ColumnCount
    };
    enum class State
    {
        Browse,
        Edit,
        Insert,
    };

    // The only texts C2 takes through this table.
    static const QStringList& rightsTexts();
    // The fields as the record editor binds them, in column order: C5 and CNP are not shown.
    // `titles` (by column) name the fields instead of the design labels where given.
    static std::vector<FieldDescription> fieldDescriptions(const QStringList& titles = {});

    // The column titles by column (the interface texts); a column without one shows its design
    // label.
    void setColumnTitles(const QStringList& titles);
    const QStringList& columnTitles() const { return m_titles; }

    UsersTable(Database& mainDatabase, RecordIdGenerator& ids, QObject* parent = nullptr);

    // Reads every row again; a pending change is dropped. False (and no rows) when the table
    // cannot be read.
    bool open();
    // Drops the rows and any pending change.
    void close();
    bool isOpen() const { return m_open; }

    State state() const { return m_state; }
    // The row of the pending edit or insert, -1 in browse state.
    int pendingRow() const { return m_state == State::Browse ? -1 : m_pendingRow; }
    // A new password was typed for the row and is not posted yet.
    bool hasNewPassword(int row) const;

    // Starts editing `row`; a pending change of another row is posted first. False when the
    // row does not exist or that post failed.
    bool edit(int row);
    // Appends an empty row in insert state, with CNP := CodRec; a pending change is posted
    // first. False when that post failed or the table is not open.
    bool insert();
    // Writes the pending edit or insert. True also when nothing was pending, and when the
    // pending row is a new one nobody typed into: it is dropped, as cancel() does. A row that
    // would be written without a name (C0 or, for the automatic login, C3) or without one of
    // rightsTexts() is refused: false, the pending change stays for the operator to complete
    // and refusedIncomplete() is true until the next post.
    bool post();
    bool refusedIncomplete() const { return m_refusedIncomplete; }
    // A row with these values may be stored.
    static bool isComplete(const QString& c0, const QString& c2, const QString& c3);
    // Forgets the pending edit or insert: an inserted row disappears, an edited one takes its
    // stored values again.
    void cancel();
    // Deletes `row` from the database (a row still being inserted is just dropped). A pending
    // change of another row is posted first.
    bool remove(int row);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Editing a cell starts the edit of its row. C1 takes the new password; C2 only one of
    // rightsTexts(); texts longer than their column and CNP are refused.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

Q_SIGNALS:
    // A row was stored or deleted: `change` is "added", "changed", "password changed" or
    // "removed", `loginName` the row's C0.
    void userChanged(const QString& change, const QString& loginName);

private:
    struct Row
    {
        std::optional<qint64> rowId; // none for a row being inserted
        std::array<QVariant, ColumnCount> values;
    };

    bool postEdit();
    bool postInsert();
    void endPending();
    void rowChanged(int row);

    Database& m_db;
    RecordIdGenerator& m_ids;
    std::vector<Row> m_rows;
    bool m_open = false;
    State m_state = State::Browse;
    int m_pendingRow = -1;
    Row m_saved;                          // the pending row as it was stored
    std::optional<QString> m_newPassword; // typed for the pending row
    bool m_modified = false;
    bool m_refusedIncomplete = false;
    QStringList m_titles;
};
