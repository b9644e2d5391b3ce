#include "recorder/users/userstable.h"

#include "recorder/archive/archiveschema.h"
#include "recorder/archive/recordids.h"
#include "shared/database.h"
#include "shared/passwordhash.h"

#include <exception>

namespace {

const FieldDef& fieldOf(int column)
{
    return ArchiveSchema::users()[static_cast<size_t>(column)];
}

bool isTextColumn(int column)
{
    return fieldOf(column).type == FieldType::WideText;
}

// A stored value as the table shows it: NULL texts as empty texts, the flag as a bool.
QVariant shown(int column, const QVariant& stored)
{
    if (column == UsersTable::C5)
        return stored.toBool();
    return stored.toString();
}

} // namespace

const QStringList& UsersTable::rightsTexts()
{
    static const QStringList texts = {QStringLiteral("Administrator"), QStringLiteral("Supervisor"),
                                      QStringLiteral("User")};
    return texts;
}

std::vector<FieldDescription> UsersTable::fieldDescriptions(const QStringList& titles)
{
    std::vector<FieldDescription> fields;
    for (int column = 0; column < ColumnCount; ++column) {
        const FieldDef& def = fieldOf(column);
        FieldDescription field;
        field.name = def.name;
        field.type =
            def.type == FieldType::Boolean ? FieldDataType::Boolean : FieldDataType::WideString;
        field.displayWidth = def.type == FieldType::Boolean ? 5 : def.size;
        field.visible = column != C5 && column != CNP;
        field.readOnly = column == CNP;
        field.displayLabel = column < titles.size() ? titles.at(column)
                             : def.label.isEmpty()  ? def.name
                                                    : def.label;
        fields.push_back(field);
    }
    return fields;
}

UsersTable::UsersTable(Database& mainDatabase, RecordIdGenerator& ids, QObject* parent)
    : QAbstractTableModel(parent), m_db(mainDatabase), m_ids(ids)
{}

bool UsersTable::open()
{
    beginResetModel();
    m_rows.clear();
    endPending();
    m_open = false;
    try {
        // C1 is left out on purpose: the stored password never comes into memory.
        const auto rows = m_db.select(
            QStringLiteral("SELECT rowid, C0, C2, C3, C4, C5, CNP FROM %1 ORDER BY C0, rowid")
                .arg(quoteIdentifier(ArchiveSchema::kUsersTable)));
        m_rows.reserve(rows.size());
        for (const QVariantList& r : rows) {
            Row row;
            row.rowId = r[0].toLongLong();
            row.values[C0] = shown(C0, r[1]);
            row.values[C2] = shown(C2, r[2]);
            row.values[C3] = shown(C3, r[3]);
            row.values[C4] = shown(C4, r[4]);
            row.values[C5] = shown(C5, r[5]);
            row.values[CNP] = shown(CNP, r[6]);
            m_rows.push_back(std::move(row));
        }
        m_open = true;
    } catch (const std::exception& e) {
        m_rows.clear();
        qWarning("reading the users table for the users window: %s", e.what());
    }
    endResetModel();
    return m_open;
}

void UsersTable::close()
{
    beginResetModel();
    m_rows.clear();
    endPending();
    m_open = false;
    endResetModel();
}

bool UsersTable::hasNewPassword(int row) const
{
    return m_state != State::Browse && row == m_pendingRow && m_newPassword.has_value();
}

bool UsersTable::edit(int row)
{
    if (row < 0 || row >= rowCount())
        return false;
    if (m_state != State::Browse && m_pendingRow == row)
        return true;
    if (!post())
        return false;
    m_state = State::Edit;
    m_pendingRow = row;
    m_saved = m_rows[static_cast<size_t>(row)];
    return true;
}

bool UsersTable::insert()
{
    if (!m_open || !post())
        return false;
    Row row;
    for (int column = C0; column <= C4; ++column)
        row.values[static_cast<size_t>(column)] = QString();
    row.values[C5] = false;
    row.values[CNP] = m_ids.CodRec();
    const int at = rowCount();
    beginInsertRows(QModelIndex(), at, at);
    m_rows.push_back(std::move(row));
    endInsertRows();
    m_state = State::Insert;
    m_pendingRow = at;
    return true;
}

bool UsersTable::isComplete(const QString& c0, const QString& c2, const QString& c3)
{
    const bool named = !c0.trimmed().isEmpty() || !c3.trimmed().isEmpty();
    return named && rightsTexts().contains(c2);
}

bool UsersTable::post()
{
    m_refusedIncomplete = false;
    if (m_state == State::Browse)
        return true;
    const bool inserting = m_state == State::Insert;
    const bool newPassword = m_newPassword.has_value();
    const bool writes = m_modified || newPassword;
    if (inserting && !writes) {
        // A "+" nobody typed into stores nothing.
        cancel();
        return true;
    }
    if (writes) {
        const Row& pending = m_rows[static_cast<size_t>(m_pendingRow)];
        if (!isComplete(pending.values[C0].toString(), pending.values[C2].toString(),
                        pending.values[C3].toString())) {
            m_refusedIncomplete = true;
            return false;
        }
    }
    bool written = false;
    try {
        written = m_state == State::Insert ? postInsert() : postEdit();
    } catch (const std::exception& e) {
        qWarning("storing a row of the users window: %s", e.what());
    }
    if (!written) {
        // The database kept its row; so does the table.
        cancel();
        return false;
    }
    const int row = m_pendingRow;
    const QString login = m_rows[static_cast<size_t>(row)].values[C0].toString();
    endPending();
    rowChanged(row);
    if (writes)
        Q_EMIT userChanged(inserting     ? QStringLiteral("added")
                           : newPassword ? QStringLiteral("password changed")
                                         : QStringLiteral("changed"),
                           login);
    return true;
}

bool UsersTable::postEdit()
{
    if (!m_modified && !m_newPassword)
        return true;
    const Row& row = m_rows[static_cast<size_t>(m_pendingRow)];
    QString sql = QStringLiteral("UPDATE %1 SET C0 = ?, C2 = ?, C3 = ?, C4 = ?, C5 = ?")
                      .arg(quoteIdentifier(ArchiveSchema::kUsersTable));
    QVariantList params = {row.values[C0], row.values[C2], row.values[C3], row.values[C4],
                           row.values[C5]};
    if (m_newPassword) {
        sql += QStringLiteral(", C1 = ?");
        params << PasswordHash::hash(*m_newPassword);
    }
    sql += QStringLiteral(" WHERE rowid = ?");
    params << *row.rowId;
    m_db.exec(sql, params);
    if (m_db.changes() != 1) {
        qWarning("storing a row of the users window: the row is no longer in the users table");
        return false;
    }
    return true;
}

bool UsersTable::postInsert()
{
    Row& row = m_rows[static_cast<size_t>(m_pendingRow)];
    // Without a typed password the new user's password is empty.
    const QString password = m_newPassword ? PasswordHash::hash(*m_newPassword) : QString();
    m_db.exec(QStringLiteral("INSERT INTO %1 (C0, C1, C2, C3, C4, C5, CNP) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?)")
                  .arg(quoteIdentifier(ArchiveSchema::kUsersTable)),
              {row.values[C0], password, row.values[C2], row.values[C3], row.values[C4],
               row.values[C5], row.values[CNP]});
    row.rowId = m_db.lastInsertRowId();
    return true;
}

void UsersTable::cancel()
{
    if (m_state == State::Browse)
        return;
    const int row = m_pendingRow;
    if (m_state == State::Insert) {
        endPending();
        beginRemoveRows(QModelIndex(), row, row);
        m_rows.erase(m_rows.begin() + row);
        endRemoveRows();
        return;
    }
    m_rows[static_cast<size_t>(row)] = m_saved;
    endPending();
    rowChanged(row);
}

bool UsersTable::remove(int row)
{
    if (row < 0 || row >= rowCount())
        return false;
    if (m_state != State::Browse && m_pendingRow == row) {
        const bool inserting = m_state == State::Insert;
        cancel();
        if (inserting)
            return true;
    } else if (!post()) {
        return false;
    }
    const Row& stored = m_rows[static_cast<size_t>(row)];
    try {
        m_db.exec(QStringLiteral("DELETE FROM %1 WHERE rowid = ?")
                      .arg(quoteIdentifier(ArchiveSchema::kUsersTable)),
                  {*stored.rowId});
    } catch (const std::exception& e) {
        qWarning("deleting a row of the users window: %s", e.what());
        return false;
    }
    const QString login = stored.values[C0].toString();
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
    Q_EMIT userChanged(QStringLiteral("removed"), login);
    return true;
}

int UsersTable::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int UsersTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant UsersTable::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    // The password is never given out, typed or stored.
    if (index.column() == C1)
        return QString();
    return m_rows[static_cast<size_t>(index.row())].values[static_cast<size_t>(index.column())];
}

QVariant UsersTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section < m_titles.size())
        return m_titles.at(section);
    const FieldDef& def = fieldOf(section);
    return def.label.isEmpty() ? def.name : def.label;
}

void UsersTable::setColumnTitles(const QStringList& titles)
{
    m_titles = titles;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

Qt::ItemFlags UsersTable::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() != CNP)
        f |= Qt::ItemIsEditable;
    return f;
}

bool UsersTable::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rowCount())
        return false;
    const int column = index.column();
    if (column < 0 || column >= ColumnCount || column == CNP)
        return false;
    QVariant stored;
    if (column == C5) {
        stored = value.toBool();
    } else {
        const QString text = value.toString();
        if (column == C2 && !rightsTexts().contains(text))
            return false;
        if (column != C1 && isTextColumn(column) && text.size() > fieldOf(column).size)
            return false;
        stored = text;
    }
    if (!edit(index.row()))
        return false;
    if (column == C1) {
        // An emptied password box is no new password: the stored one stays.
        if (stored.toString().isEmpty())
            m_newPassword.reset();
        else
            m_newPassword = stored.toString();
    } else {
        m_rows[static_cast<size_t>(index.row())].values[static_cast<size_t>(column)] = stored;
        m_modified = true;
    }
    Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

void UsersTable::endPending()
{
    m_state = State::Browse;
    m_pendingRow = -1;
    m_saved = Row();
    m_newPassword.reset();
    m_modified = false;
}

void UsersTable::rowChanged(int row)
{
    if (row >= 0 && row < rowCount())
        Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}
