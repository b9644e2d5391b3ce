#include "recorder/browser/calllistmodel.h"

#include "recorder/browser/annotationcache.h"
#include "recorder/browser/archivefilter.h"
#include "recorder/browser/calllistcolumns.h"
#include "recorder/browser/resultpages.h"
#include "recorder/browser/rowlook.h"
#include "shared/database.h"
#include "shared/formatdt.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <array>
#include <climits>
#include <exception>
#include <tuple>
#include <utility>

namespace {

// The fields of a call record, in the order of CallRecordRow::columns().
auto fieldsOf(const CallRecordRow& r)
{
    return std::tie(r.c1, r.c2, r.c3, r.c4, r.c5, r.c6, r.c7, r.c8, r.c9, r.c10, r.c11, r.c12,
                    r.cnp);
}
constexpr size_t kFieldCount =
    std::tuple_size_v<decltype(fieldsOf(std::declval<const CallRecordRow&>()))>;

bool sameRow(const CallRecordRow& a, const CallRecordRow& b)
{
    return fieldsOf(a) == fieldsOf(b);
}

// The three numbers of `text` when it is laid out exactly as `layout` ("dddd-dd-dd" or
// "dd:dd:dd", d an ASCII digit); nullopt for any other text.
std::optional<std::array<int, 3>> numbersIn(const QString& text, QLatin1StringView layout)
{
    if (text.size() != layout.size())
        return std::nullopt;
    std::array<int, 3> numbers{};
    size_t n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (layout[i] != 'd') {
            if (c != char16_t(layout[i].unicode()))
                return std::nullopt;
            ++n;
        } else if (c >= u'0' && c <= u'9') {
            numbers[n] = numbers[n] * 10 + (c - u'0');
        } else {
            return std::nullopt;
        }
    }
    return numbers;
}

// Whether CallRecordRow::fromValues would read `stored` as the field value given, told without
// decoding it: texts and the voice flag as fromValues reads them, the date and time only when
// they are written as FormatDT writes them (false otherwise: the row is then decoded).
bool storedAs(const QVariant& stored, const QString& field)
{
    return stored.toString() == field;
}
bool storedAs(const QVariant& stored, bool field)
{
    return (stored.toInt() != 0) == field;
}
bool storedAs(const QVariant& stored, const QDate& field)
{
    const auto n = numbersIn(stored.toString(), QLatin1StringView("dddd-dd-dd"));
    return n && field.isValid() && field == QDate((*n)[0], (*n)[1], (*n)[2]);
}
bool storedAs(const QVariant& stored, const QTime& field)
{
    const auto n = numbersIn(stored.toString(), QLatin1StringView("dd:dd:dd"));
    return n && field.isValid() && field == QTime((*n)[0], (*n)[1], (*n)[2]);
}

// Whether a row as the list's query gives it (in the order of CallRecordRow::columns()) holds
// what `row` holds. False also when that cannot be told without decoding.
template <size_t... I>
bool storedAs(const QVariantList& stored, const CallRecordRow& row, std::index_sequence<I...>)
{
    const auto fields = fieldsOf(row);
    return (storedAs(stored[qsizetype(I)], std::get<I>(fields)) && ...);
}
bool storedAs(const QVariantList& stored, const CallRecordRow& row)
{
    Q_ASSERT(size_t(CallRecordRow::columns().size()) == kFieldCount);
    return size_t(stored.size()) == kFieldCount &&
           storedAs(stored, row, std::make_index_sequence<kFieldCount>());
}

// The stored rows as call records. A row the list shows with the same values is taken from
// the list rather than decoded again: a refresh reads every row read so far for every row
// that is stored, and decoding the dates and times of all of them would be most of its work.
std::vector<CallRecordRow> rowsOf(const std::vector<QVariantList>& stored,
                                  const std::vector<CallRecordRow>& shown)
{
    static const qsizetype cnpColumn = CallRecordRow::columns().indexOf(QStringLiteral("CNP"));
    // The stored rows mostly come in the order shown: the next shown row is tried first, and
    // the others are looked up by record id once a row is not where it was.
    QHash<QString, size_t> shownAt;
    size_t next = 0;
    std::vector<CallRecordRow> rows;
    rows.reserve(stored.size());
    for (const QVariantList& values : stored) {
        const QString cnp = values.value(cnpColumn).toString();
        std::optional<size_t> at;
        if (next < shown.size() && shown[next].cnp == cnp) {
            at = next;
        } else {
            if (shownAt.isEmpty()) {
                for (size_t i = shown.size(); i-- > 0;)
                    shownAt.insert(shown[i].cnp, i);
            }
            const auto found = shownAt.constFind(cnp);
            if (found != shownAt.cend())
                at = found.value();
        }
        if (at)
            next = *at + 1;
        if (at && storedAs(values, shown[*at]))
            rows.push_back(shown[*at]);
        else
            rows.push_back(CallRecordRow::fromValues(values));
    }
    return rows;
}

} // namespace

CallListModel::CallListModel(Database& db, int fetchSize, QObject* parent)
    : QAbstractTableModel(parent), m_db(db), m_fetchSize(std::max(1, fetchSize))
{}

CallListModel::~CallListModel() = default;

bool CallListModel::openMonitor(const QString& userExtension)
{
    if (reopen(userExtension, ListOrder::monitor(), "opening the monitor view"))
        return true;
    // The list is closed first, as a new view always starts: rows read for another user (of
    // another extension) never stay behind a failed open.
    close();
    m_extension = userExtension;
    m_order = ListOrder::monitor();
    return false;
}

bool CallListModel::sortByTitle(int column)
{
    if (!m_open)
        return false;
    const ListOrder order = orderAfterTitleClick(m_order, column);
    if (m_filterView)
        return reopenFilter(m_pages->connection(), order, "sorting the filter result");
    return reopen(m_extension, order, "sorting the call list");
}

bool CallListModel::openFilter(Database& filterConnection)
{
    // The filter's own order: no title clicked yet, so the first click sorts ascending.
    return reopenFilter(filterConnection, ListOrder{}, "opening the filter view");
}

bool CallListModel::reopenFilter(Database& connection, const ListOrder& order, const char* where)
{
    beginResetModel();
    if (!m_pages || &m_pages->connection() != &connection)
        m_pages = std::make_unique<ResultPages>(connection, ArchiveFilter::kSchema,
                                                ArchiveFilter::kResultTable);
    bool opened = true;
    try {
        m_pages->open(order.key.isEmpty() ? QStringLiteral("ORDER BY C1, C2, C3")
                                          : order.orderByClause());
    } catch (const std::exception& e) {
        qWarning("CallListModel: %s: %s", where, e.what());
        opened = false;
    }
    m_filterView = true;
    m_open = opened;
    m_order = order;
    m_extension.clear();
    m_rows.clear();
    m_more = false;
    endResetModel();
    return opened;
}

void CallListModel::close()
{
    beginResetModel();
    if (m_pages)
        m_pages->close();
    m_filterView = false;
    m_open = false;
    m_rows.clear();
    m_more = false;
    endResetModel();
}

qint64 CallListModel::filterPagesRead() const
{
    return m_filterView && m_pages ? m_pages->pagesRead() : 0;
}

CallRecordRow CallListModel::rowAt(int row) const
{
    if (m_filterView)
        return m_pages->row(row);
    return m_rows.at(size_t(row));
}

int CallListModel::rowOfRecord(const QString& cnp) const
{
    if (m_filterView || cnp.isEmpty())
        return -1;
    const auto found = std::find_if(m_rows.begin(), m_rows.end(),
                                    [&](const CallRecordRow& row) { return row.cnp == cnp; });
    return found == m_rows.end() ? -1 : int(found - m_rows.begin());
}

bool CallListModel::reopen(const QString& extension, const ListOrder& order, const char* where)
{
    auto rows = read(extension, order, m_fetchSize + 1, 0, where);
    if (!rows)
        return false;
    beginResetModel();
    if (m_pages)
        m_pages->close();
    m_filterView = false;
    m_open = true;
    m_extension = extension;
    m_order = order;
    m_more = rows->size() > size_t(m_fetchSize);
    if (m_more)
        rows->pop_back();
    m_rows = std::move(*rows);
    endResetModel();
    return true;
}

std::optional<std::vector<CallRecordRow>> CallListModel::read(const QString& extension,
                                                              const ListOrder& order, qint64 limit,
                                                              qint64 offset, const char* where)
{
    const ListQuery query = monitorQuery(extension, order, limit, offset);
    try {
        std::vector<CallRecordRow> rows;
        for (const QVariantList& values : m_db.select(query.sql, query.params))
            rows.push_back(CallRecordRow::fromValues(values));
        return rows;
    } catch (const std::exception& e) {
        qWarning("CallListModel: %s: %s", where, e.what());
        return std::nullopt;
    }
}

int CallListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    if (m_filterView)
        return m_open ? int(std::min<qint64>(m_pages->count(), INT_MAX)) : 0;
    return int(m_rows.size());
}

int CallListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(CallListColumns::Count);
}

QVariant CallListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    if (role == Qt::TextAlignmentRole) {
        if (index.column() == CallListColumns::C8)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        // "Right alignment" right-justifies the values of C1 to C7 as well as the titles.
        if (m_titlesRightAligned && index.column() < CallListColumns::C8)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return {};
    }
    if (role == Qt::AccessibleTextRole && index.column() == CallListColumns::C8) {
        // The cell shows a picture instead of its text when the row has a recording.
        const CallRecordRow row = rowAt(index.row());
        switch (iconOf(row, m_playingRecordingId)) {
        case RowIcon::None:
            return row.c8;
        case RowIcon::Voice:
            return QStringLiteral("Înregistrare voce");
        case RowIcon::NotVoice:
            return QStringLiteral("Înregistrare sunet");
        case RowIcon::Playing:
            return QStringLiteral("Se redă");
        }
    }
    if (role == Qt::ToolTipRole ||
        (role == Qt::AccessibleTextRole && index.column() == CallListColumns::C1)) {
        const RowAnnotations* annotations = annotationsAt(index.row());
        if (!annotations)
            return role == Qt::ToolTipRole ? QVariant() : data(index, Qt::DisplayRole);
        return role == Qt::ToolTipRole
                   ? annotationTooltip(*annotations, *m_annotationTexts)
                   : data(index, Qt::DisplayRole).toString() +
                         annotationAccessibleText(*annotations, *m_annotationTexts);
    }
    if (role != Qt::DisplayRole)
        return {};
    const CallRecordRow row = rowAt(index.row());
    switch (index.column()) {
    case CallListColumns::C1:
        return FormatDT::date(row.c1);
    case CallListColumns::C2:
        return FormatDT::time(row.c2);
    case CallListColumns::C11:
        return row.c11;
    default:
        return row.values().at(index.column());
    }
}

void CallListModel::setAnnotations(AnnotationCache* annotations, const TranslationStore* texts)
{
    m_annotations = annotations;
    m_annotationTexts = annotations ? texts : nullptr;
    if (!m_annotationTexts)
        m_annotations = nullptr;
}

const RowAnnotations* CallListModel::annotationsAt(int row) const
{
    if (!m_annotations || row < 0 || row >= rowCount())
        return nullptr;
    return m_annotations->of(rowAt(row));
}

void CallListModel::annotationsChanged(const QDate& day)
{
    if (!m_annotations)
        return;
    m_annotations->forget(day);
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void CallListModel::setTitles(const QStringList& titles, bool rightAligned)
{
    m_titles = titles;
    m_titlesRightAligned = rightAligned;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, CallListColumns::Count - 1);
}

QVariant CallListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= CallListColumns::Count)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::TextAlignmentRole) {
        if (section >= CallListColumns::kShownCount)
            return {};
        const Qt::Alignment side = m_titlesRightAligned ? Qt::AlignRight : Qt::AlignLeft;
        return QVariant::fromValue(Qt::Alignment(side | Qt::AlignVCenter));
    }
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section < m_titles.size())
        return m_titles.at(section);
    return CallListColumns::untranslatedTitle(section);
}

bool CallListModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_open && !m_filterView && m_more;
}

void CallListModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    auto rows = read(m_extension, m_order, m_fetchSize + 1, qint64(m_rows.size()),
                     "reading more rows of the call list");
    if (!rows)
        return;
    m_more = rows->size() > size_t(m_fetchSize);
    if (m_more)
        rows->pop_back();
    if (rows->empty())
        return;
    const int first = int(m_rows.size());
    beginInsertRows(QModelIndex(), first, first + int(rows->size()) - 1);
    m_rows.insert(m_rows.end(), rows->begin(), rows->end());
    endInsertRows();
}

void CallListModel::refresh()
{
    // The filter view is a snapshot.
    if (!m_open || m_filterView)
        return;
    // All rows when all were read; otherwise as many as were read, and one to tell whether
    // more follow.
    const qint64 limit = m_more ? qint64(m_rows.size()) + 1 : -1;
    const ListQuery query = monitorQuery(m_extension, m_order, limit, 0);
    std::vector<QVariantList> stored;
    try {
        stored = m_db.select(query.sql, query.params);
    } catch (const std::exception& e) {
        qWarning("CallListModel: refreshing the call list: %s", e.what());
        return;
    }
    const bool more = m_more && stored.size() > m_rows.size();
    if (more)
        stored.pop_back();
    Q_EMIT aboutToRefresh();
    follow(rowsOf(stored, m_rows));
    m_more = more;
    Q_EMIT refreshed();
}

void CallListModel::follow(std::vector<CallRecordRow> fresh)
{
    QSet<QString> freshKeys;
    for (const CallRecordRow& row : fresh)
        freshKeys.insert(row.cnp);

    // Rows that are gone, in runs from the end.
    for (int i = int(m_rows.size()) - 1; i >= 0;) {
        if (freshKeys.contains(m_rows[size_t(i)].cnp)) {
            --i;
            continue;
        }
        const int last = i;
        while (i >= 0 && !freshKeys.contains(m_rows[size_t(i)].cnp))
            --i;
        beginRemoveRows(QModelIndex(), i + 1, last);
        m_rows.erase(m_rows.begin() + (i + 1), m_rows.begin() + (last + 1));
        endRemoveRows();
    }

    // The rows that stay must come in the same order among the fresh ones; an update that moved
    // a row in a sort by another column makes it a layout change.
    size_t kept = 0;
    for (const CallRecordRow& row : fresh) {
        if (kept < m_rows.size() && row.cnp == m_rows[kept].cnp)
            ++kept;
    }
    if (kept != m_rows.size()) {
        relayout(std::move(fresh));
        return;
    }

    size_t at = 0;
    for (size_t k = 0; k < fresh.size();) {
        if (at < m_rows.size() && fresh[k].cnp == m_rows[at].cnp) {
            if (!sameRow(fresh[k], m_rows[at])) {
                m_rows[at] = fresh[k];
                Q_EMIT dataChanged(index(int(at), 0), index(int(at), CallListColumns::Count - 1));
            }
            ++at;
            ++k;
            continue;
        }
        size_t end = k;
        while (end < fresh.size() && !(at < m_rows.size() && fresh[end].cnp == m_rows[at].cnp))
            ++end;
        beginInsertRows(QModelIndex(), int(at), int(at + (end - k)) - 1);
        m_rows.insert(m_rows.begin() + qsizetype(at), fresh.begin() + qsizetype(k),
                      fresh.begin() + qsizetype(end));
        endInsertRows();
        at += end - k;
        k = end;
    }
}

void CallListModel::relayout(std::vector<CallRecordRow> fresh)
{
    Q_EMIT layoutAboutToBeChanged();
    QHash<QString, int> newRowOf;
    for (int i = int(fresh.size()) - 1; i >= 0; --i)
        newRowOf.insert(fresh[size_t(i)].cnp, i);
    std::vector<CallRecordRow> old = std::move(m_rows);
    m_rows = std::move(fresh);
    const QModelIndexList persistent = persistentIndexList();
    for (const QModelIndex& from : persistent) {
        const auto found = newRowOf.constFind(old.at(size_t(from.row())).cnp);
        changePersistentIndex(from, found == newRowOf.cend() ? QModelIndex()
                                                             : index(found.value(), from.column()));
    }
    Q_EMIT layoutChanged();
}
