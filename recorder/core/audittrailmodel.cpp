#include "recorder/core/audittrailmodel.h"

#include "recorder/base/storagetexts.h"
#include "shared/guarded.h"

#include <array>

AuditTrailModel::AuditTrailModel(const AuditTrail& trail, const StorageTexts& texts,
                                 QObject* parent)
    : QAbstractTableModel(parent), m_trail(trail), m_texts(texts)
{}

void AuditTrailModel::setRange(const QDate& from, const QDate& to)
{
    beginResetModel();
    m_from = from;
    m_to = to;
    m_rows.clear();
    m_atEnd = false;
    endResetModel();
    fetchMore({});
}

void AuditTrailModel::textsChanged()
{
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0, Action), index(int(m_rows.size()) - 1, Action),
                           {Qt::DisplayRole});
}

QString AuditTrailModel::actionText(const QString& action, const StorageTexts& texts)
{
    static const std::array<std::pair<const QString*, const char*>, 6> kOwnIds{{
        {&AuditAction::LoginWithoutRights, "ID0905"},
        {&AuditAction::Language, "ID0906"},
        {&AuditAction::Note, "ID1409"},
        {&AuditAction::EvidenceHold, "ID1410"},
        {&AuditAction::EvidenceHoldLifted, "ID1411"},
        {&AuditAction::Recall, "ID1303"},
    }};
    for (const auto& [name, id] : kOwnIds) {
        if (*name == action)
            return texts.message(QString::fromLatin1(id), {});
    }
    static const std::array<std::pair<const QString*, int>, 11> kIds{{
        {&AuditAction::Login, 418},
        {&AuditAction::Logout, 419},
        {&AuditAction::FailedLogin, 420},
        {&AuditAction::Playback, 421},
        {&AuditAction::Save, 422},
        {&AuditAction::Export, 423},
        {&AuditAction::Options, 424},
        {&AuditAction::Users, 425},
        {&AuditAction::Retention, 426},
        {&AuditAction::Translations, 427},
        {&AuditAction::Restart, 428},
    }};
    for (const auto& [name, id] : kIds) {
        if (*name == action)
            return texts.text(id);
    }
    // An action written by a later version is shown as stored.
    return action;
}

int AuditTrailModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int AuditTrailModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant AuditTrailModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()) || role != Qt::DisplayRole)
        return {};
    const AuditRow& row = m_rows[size_t(index.row())];
    switch (index.column()) {
    case Time:
        return row.time;
    case User:
        return row.user;
    case Action:
        return actionText(row.action, m_texts);
    case Object:
        return row.object;
    default:
        return {};
    }
}

QVariant AuditTrailModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_texts.text(412 + section);
}

bool AuditTrailModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_atEnd;
}

void AuditTrailModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || m_atEnd)
        return;
    std::vector<AuditRow> page;
    if (!guarded("reading the audit trail", [&] {
            page = m_trail.rows(m_from, m_to, m_rows.empty() ? 0 : m_rows.back().seq, kPageRows);
        })) {
        m_atEnd = true;
        return;
    }
    m_atEnd = int(page.size()) < kPageRows;
    if (page.empty())
        return;
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + page.size()) - 1);
    m_rows.insert(m_rows.end(), page.begin(), page.end());
    endInsertRows();
}
