#include "recorder/archive/databaserepair.h"

#include "recorder/archive/pagesalvage.h"
#include "recorder/base/eventlog.h"
#include "shared/clock.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <limits>
#include <map>
#include <optional>
#include <sqlcipher/sqlite3.h>
#include <vector>

namespace {

constexpr int kRowsPerCommit = 200;
constexpr quint64 kSignBit = quint64(1) << 63;

// One prepared statement on a raw handle; the repair reads the damaged file below the
// Database layer, because that layer opens files for writing and would checkpoint the
// write-ahead log into the damaged file when it closes.
class RawStatement
{
public:
    RawStatement(sqlite3* db, const QString& sql)
    {
        const QByteArray text = sql.toUtf8();
        m_prepared = sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()),
                                        &m_stmt, nullptr) == SQLITE_OK;
    }
    ~RawStatement() { sqlite3_finalize(m_stmt); }
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;

    bool prepared() const { return m_prepared; }
    sqlite3_stmt* get() const { return m_stmt; }
    // SQLITE_ROW, SQLITE_DONE or the error.
    int step() { return m_rc = sqlite3_step(m_stmt); }
    int resultCode() const { return m_rc; }
    void restart()
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    QString text(int column) const
    {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return t ? QString::fromUtf8(t, sqlite3_column_bytes(m_stmt, column)) : QString();
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
    bool m_prepared = false;
    int m_rc = SQLITE_OK;
};

// The damaged file, opened read-only with the system's key and cipher settings (the same as
// Database applies). Opening a file in write-ahead-log mode read-only leaves an empty log and
// index beside it; those it made itself are removed again on closing, so that a file that
// cannot be repaired is left exactly as it was found.
class ReadOnlyFile
{
public:
    ReadOnlyFile(const QString& path, const DatabaseKey& key, int pageSize)
        : m_path(path), m_pageSize(pageSize),
          m_hadLog(QFileInfo::exists(path + QStringLiteral("-wal"))),
          m_hadIndex(QFileInfo::exists(path + QStringLiteral("-shm")))
    {
        const QByteArray file = path.toUtf8();
        int rc = sqlite3_open_v2(file.constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
        if (rc == SQLITE_OK && key.isValid()) {
            const QByteArray rawKey = "x'" + key.hex().toLatin1() + "'";
            rc = sqlite3_key(m_db, rawKey.constData(), static_cast<int>(rawKey.size()));
        }
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(
                m_db,
                QByteArray("PRAGMA cipher_page_size = " + QByteArray::number(pageSize) +
                           "; PRAGMA kdf_iter = 64000;")
                    .constData(),
                nullptr, nullptr, nullptr);
        m_opened = rc == SQLITE_OK && key.isValid();
    }
    ~ReadOnlyFile()
    {
        sqlite3_close_v2(m_db);
        const QString log = m_path + QStringLiteral("-wal");
        if (!m_hadLog && QFileInfo::exists(log) && QFileInfo(log).size() == 0) {
            QFile::remove(log);
            if (!m_hadIndex)
                QFile::remove(m_path + QStringLiteral("-shm"));
        }
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool opened() const { return m_opened; }
    sqlite3* handle() const { return m_db; }
    int pageSize() const { return m_pageSize; }

private:
    QString m_path;
    int m_pageSize;
    bool m_hadLog;
    bool m_hadIndex;
    sqlite3* m_db = nullptr;
    bool m_opened = false;
};

struct SchemaEntry
{
    QString type;
    QString name;
    QString sql;
};

// The schema, read from the first page(s); nullopt when they cannot be read with the key.
std::optional<std::vector<SchemaEntry>> readSchema(ReadOnlyFile& file)
{
    RawStatement st(file.handle(), QStringLiteral("SELECT type, name, sql FROM sqlite_master "
                                                  "WHERE sql IS NOT NULL ORDER BY rowid"));
    if (!st.prepared())
        return std::nullopt;
    std::vector<SchemaEntry> entries;
    while (st.step() == SQLITE_ROW)
        entries.push_back({st.text(0), st.text(1), st.text(2)});
    if (st.resultCode() != SQLITE_DONE)
        return std::nullopt;
    return entries;
}

// True when the integrity check finds anything wrong or cannot read a page.
bool isDamaged(ReadOnlyFile& file)
{
    RawStatement st(file.handle(), QStringLiteral("PRAGMA quick_check"));
    if (!st.prepared())
        return true;
    const int rc = st.step();
    return rc != SQLITE_ROW || st.text(0) != QStringLiteral("ok");
}

QStringList columnsOf(ReadOnlyFile& file, const QString& table)
{
    QStringList columns;
    RawStatement st(file.handle(),
                    QStringLiteral("PRAGMA table_info(") + quoteIdentifier(table) + u')');
    while (st.prepared() && st.step() == SQLITE_ROW)
        columns << st.text(1);
    return columns;
}

// Copies the readable rows of one table. Rows are read in rowid order; where a read fails
// (a damaged page, a damaged overflow page of a large value), the copy looks for the first
// rowid after the failure from which reading works again and goes on there.
class TableCopy
{
public:
    TableCopy(ReadOnlyFile& from, Database& to, const QString& table, const QStringList& columns)
        : m_to(to)
    {
        QStringList quoted;
        for (const QString& c : columns)
            quoted << quoteIdentifier(c);
        const QString list = QStringLiteral("rowid, ") + quoted.join(QStringLiteral(", "));
        const QString select = QStringLiteral("SELECT ") + list + QStringLiteral(" FROM ") +
                               quoteIdentifier(table) +
                               QStringLiteral(" WHERE rowid >= ? ORDER BY rowid");
        m_read.emplace(from.handle(), select);
        m_probe.emplace(from.handle(), select + QStringLiteral(" LIMIT 1"));
        QStringList marks(columns.size() + 1, QStringLiteral("?"));
        m_insert.emplace(to.handle(), QStringLiteral("INSERT INTO ") + quoteIdentifier(table) +
                                          QStringLiteral(" (") + list +
                                          QStringLiteral(") VALUES (") +
                                          marks.join(QStringLiteral(", ")) + u')');
        m_columnCount = static_cast<int>(columns.size()) + 1;
    }

    bool prepared() const
    {
        return m_read->prepared() && m_probe->prepared() && m_insert->prepared();
    }

    // Copies what can be read; returns false when writing the fresh file failed.
    bool run(qint64& rowsCopied, int& damagedStretches)
    {
        std::optional<qint64> start = std::numeric_limits<qint64>::min();
        while (start) {
            qint64 firstUnread = *start;
            sqlite3_bind_int64(m_read->get(), 1, *start);
            int rc;
            while ((rc = m_read->step()) == SQLITE_ROW) {
                if (!insertCurrentRow())
                    return false;
                ++rowsCopied;
                const qint64 rowid = sqlite3_column_int64(m_read->get(), 0);
                if (rowid == std::numeric_limits<qint64>::max()) {
                    rc = SQLITE_DONE;
                    break;
                }
                firstUnread = rowid + 1;
            }
            m_read->restart();
            if (rc == SQLITE_DONE)
                break;
            ++damagedStretches;
            start = nextReadableStart(firstUnread);
        }
        return true;
    }

private:
    // Reading the first row at or after `rowid` works (or there is no such row).
    bool readableFrom(qint64 rowid)
    {
        sqlite3_bind_int64(m_probe->get(), 1, rowid);
        const int rc = m_probe->step();
        m_probe->restart();
        return rc == SQLITE_ROW || rc == SQLITE_DONE;
    }

    // Rowids in an unsigned order that keeps their order, so that the search can step over
    // the whole range, negative rowids included, without overflow.
    static quint64 ordered(qint64 rowid) { return static_cast<quint64>(rowid) ^ kSignBit; }
    static qint64 rowidOf(quint64 position) { return static_cast<qint64>(position ^ kSignBit); }

    // The smallest rowid after `failed` from which reading works: steps of doubling size
    // find a readable start, then halving narrows it down to the first one. Nullopt when
    // nothing after `failed` can be read.
    std::optional<qint64> nextReadableStart(qint64 failed)
    {
        constexpr quint64 kLast = std::numeric_limits<quint64>::max();
        quint64 bad = ordered(failed);
        quint64 step = 1;
        while (true) {
            const quint64 candidate = step > kLast - bad ? kLast : bad + step;
            if (readableFrom(rowidOf(candidate))) {
                quint64 good = candidate;
                while (good - bad > 1) {
                    const quint64 middle = bad + (good - bad) / 2;
                    if (readableFrom(rowidOf(middle)))
                        good = middle;
                    else
                        bad = middle;
                }
                return rowidOf(good);
            }
            if (candidate == kLast)
                return std::nullopt;
            bad = candidate;
            step = step > kLast / 2 ? kLast : step * 2;
        }
    }

    bool insertCurrentRow()
    {
        for (int i = 0; i < m_columnCount; ++i)
            sqlite3_bind_value(m_insert->get(), i + 1, sqlite3_column_value(m_read->get(), i));
        const int rc = m_insert->step();
        m_insert->restart();
        if (rc != SQLITE_DONE)
            return false;
        if (++m_rowsInTransaction >= kRowsPerCommit) {
            m_to.commit();
            m_to.begin();
            m_rowsInTransaction = 0;
        }
        return true;
    }

    Database& m_to;
    std::optional<RawStatement> m_read;
    std::optional<RawStatement> m_probe;
    std::optional<RawStatement> m_insert;
    int m_columnCount = 0;
    int m_rowsInTransaction = 0;
};

// A name beside `path` that is not taken yet: path + suffix, then path + suffix + "-2" ...
QString freeName(const QString& path, const QString& suffix)
{
    QString name = path + suffix;
    for (int n = 2; QFileInfo::exists(name) || QFileInfo::exists(name + QStringLiteral("-wal"));
         ++n)
        name = path + suffix + u'-' + QString::number(n);
    return name;
}

// Moves the file with its write-ahead log and shared-memory index, so the kept copy stays
// whole.
bool moveDatabaseFile(const QString& from, const QString& to)
{
    if (!QFile::rename(from, to))
        return false;
    for (const QString& side : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFileInfo::exists(from + side))
            QFile::rename(from + side, to + side);
    }
    return true;
}

void removeDatabaseFile(const QString& path)
{
    for (const QString& side : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + side);
}

RepairOutcome notRepairable(const QString& reason)
{
    RepairOutcome outcome;
    outcome.result = RepairOutcome::Result::NotRepairable;
    outcome.reason = reason;
    return outcome;
}

// Builds the fresh file at `freshPath` from the readable rows of `damaged`.
std::optional<QString> buildFreshFile(ReadOnlyFile& damaged, const std::vector<SchemaEntry>& schema,
                                      const QString& freshPath, const DatabaseKey& key,
                                      RepairOutcome& outcome)
{
    try {
        Database fresh(QStringLiteral("repair"), key);
        fresh.open(freshPath, Database::OpenMode::CreateIfMissing, Database::Sharing::Shared,
                   damaged.pageSize());
        for (const SchemaEntry& entry : schema) {
            if (entry.type != QStringLiteral("table") ||
                entry.name.startsWith(QStringLiteral("sqlite_")))
                continue;
            fresh.exec(entry.sql);
            TableCopy copy(damaged, fresh, entry.name, columnsOf(damaged, entry.name));
            if (!copy.prepared())
                return QStringLiteral("the table %1 cannot be read").arg(entry.name);
            fresh.begin();
            if (!copy.run(outcome.rowsCopied, outcome.damagedStretches))
                return QStringLiteral("writing the fresh file failed");
            fresh.commit();
        }
        // Indexes, views and triggers after the rows; one that cannot be made again (a
        // unique index over rows that no longer agree) is left out.
        for (const SchemaEntry& entry : schema) {
            if (entry.type == QStringLiteral("table"))
                continue;
            try {
                fresh.exec(entry.sql);
            } catch (const DatabaseError& e) {
                qWarning("repairing into %s: %s is left out: %s", qPrintable(freshPath),
                         qPrintable(entry.sql), e.what());
            }
        }
        fresh.close();
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    }
    return std::nullopt;
}

// A schema row as its table holds it: type, name, table, root page, statement.
struct SalvagedSchemaRow
{
    QString type;
    QString name;
    quint32 root = 0;
    QString sql;
};

std::optional<SalvagedSchemaRow> schemaRowOf(const PageSalvage::Row& row)
{
    static const QStringList kTypes = {QStringLiteral("table"), QStringLiteral("index"),
                                       QStringLiteral("trigger"), QStringLiteral("view")};
    const QVariantList& v = row.values;
    if (v.size() != 5 || !kTypes.contains(v[0].toString()) || v[1].typeId() != QMetaType::QString)
        return std::nullopt;
    return SalvagedSchemaRow{v[0].toString(), v[1].toString(),
                             static_cast<quint32>(v[3].toLongLong()), v[4].toString()};
}

// Builds the fresh file at `freshPath` from the pages of `path`, whose schema SQLite cannot
// read. nullopt when built; otherwise why not.
std::optional<QString> buildFromPages(const QString& path, const DatabaseKey& key, int pageSize,
                                      const std::vector<ExpectedSchemaEntry>& expected,
                                      const QString& freshPath, RepairOutcome& outcome)
{
    CipherPages pages(path, key, pageSize);
    PageSalvage salvage(pages);

    // The schema rows that are whole: the schema's own tree from page 1, and trees left
    // without a parent whose rows have the schema's form (a leaf of the schema whose parent,
    // page 1, is damaged).
    std::vector<SalvagedSchemaRow> schema;
    if (salvage.headerReadable()) {
        for (const PageSalvage::Row& row : salvage.tableRows(1)) {
            if (const auto entry = schemaRowOf(row))
                schema.push_back(*entry);
        }
    }
    std::map<quint32, std::vector<PageSalvage::Row>> orphans;
    for (const quint32 root : salvage.orphanRoots())
        orphans[root] = salvage.tableRows(root);
    for (auto it = orphans.begin(); it != orphans.end();) {
        std::vector<SalvagedSchemaRow> found;
        for (const PageSalvage::Row& row : it->second) {
            if (const auto entry = schemaRowOf(row))
                found.push_back(*entry);
        }
        if (!found.empty() && found.size() == it->second.size()) {
            schema.insert(schema.end(), found.begin(), found.end());
            it = orphans.erase(it);
        } else {
            ++it;
        }
    }

    // Tables: as the schema names them, then those expected that it no longer names.
    std::vector<std::pair<QString, QString>> tables; // name, statement
    std::map<QString, std::vector<PageSalvage::Row>> rowsOf;
    QSet<QString> named;
    for (const SalvagedSchemaRow& entry : schema) {
        if (entry.type != QStringLiteral("table") ||
            entry.name.startsWith(QStringLiteral("sqlite_")) || named.contains(entry.name))
            continue;
        named.insert(entry.name);
        tables.emplace_back(entry.name, entry.sql);
        auto orphan = orphans.find(entry.root);
        if (orphan != orphans.end()) {
            rowsOf[entry.name] = std::move(orphan->second);
            orphans.erase(orphan);
        } else {
            rowsOf[entry.name] = salvage.tableRows(entry.root);
        }
    }
    for (const ExpectedSchemaEntry& entry : expected) {
        if (entry.type == QStringLiteral("table") && !named.contains(entry.name)) {
            named.insert(entry.name);
            tables.emplace_back(entry.name, entry.sql);
        }
    }
    if (tables.empty())
        return QStringLiteral("no table can be read from its pages");

    try {
        Database fresh(QStringLiteral("repair"), key);
        fresh.open(freshPath, Database::OpenMode::CreateIfMissing, Database::Sharing::Shared,
                   pageSize);
        std::map<QString, QStringList> columnsOf;
        for (const auto& [name, sql] : tables) {
            fresh.exec(sql);
            for (const QVariantList& column :
                 fresh.select(QStringLiteral("PRAGMA table_info(") + quoteIdentifier(name) + u')'))
                columnsOf[name] << column.value(1).toString();
        }
        // A tree nobody names goes to the one table whose columns its rows fit: the same
        // number, or else (columns added since) the fewest more.
        for (auto& [root, rows] : orphans) {
            if (rows.empty())
                continue;
            qsizetype width = 0;
            for (const PageSalvage::Row& row : rows)
                width = std::max(width, row.values.size());
            QString best;
            qsizetype bestColumns = 0;
            bool ambiguous = false;
            for (const auto& [name, columns] : columnsOf) {
                const qsizetype n = columns.size();
                if (n < width)
                    continue;
                if (best.isEmpty() || n < bestColumns) {
                    best = name;
                    bestColumns = n;
                    ambiguous = false;
                } else if (n == bestColumns) {
                    ambiguous = true;
                }
            }
            if (best.isEmpty() || ambiguous) {
                qWarning("repairing %s: %d rows of page %u fit no single table and are left out",
                         qPrintable(path), int(rows.size()), root);
                ++outcome.damagedStretches;
                continue;
            }
            auto& into = rowsOf[best];
            into.insert(into.end(), std::make_move_iterator(rows.begin()),
                        std::make_move_iterator(rows.end()));
        }
        for (const auto& [name, columns] : columnsOf) {
            auto& rows = rowsOf[name];
            std::stable_sort(rows.begin(), rows.end(),
                             [](const PageSalvage::Row& a, const PageSalvage::Row& b) {
                                 return a.rowid < b.rowid;
                             });
            QStringList quoted{QStringLiteral("rowid")};
            for (const QString& c : columns)
                quoted << quoteIdentifier(c);
            // A row seen twice (a stale copy of its page) is kept once, the first found.
            Statement insert(
                fresh,
                QStringLiteral("INSERT OR IGNORE INTO ") + quoteIdentifier(name) +
                    QStringLiteral(" (") + quoted.join(QStringLiteral(", ")) +
                    QStringLiteral(") VALUES (") +
                    QStringList(quoted.size(), QStringLiteral("?")).join(QStringLiteral(", ")) +
                    u')');
            fresh.begin();
            for (const PageSalvage::Row& row : rows) {
                insert.reset();
                insert.bind(1, row.rowid);
                for (qsizetype i = 0; i < columns.size(); ++i)
                    insert.bind(int(i) + 2, row.values.value(i));
                insert.step();
                outcome.rowsCopied += fresh.changes();
            }
            fresh.commit();
        }
        // Indexes and triggers of the schema, and those expected that it no longer names.
        QStringList statements;
        QSet<QString> made;
        for (const SalvagedSchemaRow& entry : schema) {
            if (entry.type != QStringLiteral("table") && !entry.sql.isEmpty() &&
                !made.contains(entry.name)) {
                made.insert(entry.name);
                statements << entry.sql;
            }
        }
        for (const ExpectedSchemaEntry& entry : expected) {
            if (entry.type != QStringLiteral("table") && !made.contains(entry.name)) {
                made.insert(entry.name);
                statements << entry.sql;
            }
        }
        for (const QString& sql : statements) {
            try {
                fresh.exec(sql);
            } catch (const DatabaseError& e) {
                qWarning("repairing into %s: %s is left out: %s", qPrintable(freshPath),
                         qPrintable(sql), e.what());
            }
        }
        fresh.close();
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    }
    outcome.damagedStretches += salvage.damagedPages() + salvage.damagedRows();
    return std::nullopt;
}

// True when some page of the file reads with the key at this page size: the file is one of
// this key, whatever else is damaged.
bool readsWithKey(const QString& path, const DatabaseKey& key, int pageSize)
{
    CipherPages pages(path, key, pageSize);
    for (quint32 n = 1; n <= std::min<quint32>(pages.pageCount(), 64); ++n) {
        if (pages.page(n))
            return true;
    }
    return false;
}

} // namespace

RepairOutcome repairDatabaseFile(const QString& path, const DatabaseKey& key, const QDateTime& now,
                                 int pageSize, const std::vector<ExpectedSchemaEntry>& expected)
{
    if (!QFileInfo(path).isFile())
        return notRepairable(QStringLiteral("the file does not exist"));
    RepairOutcome outcome;
    const QString stamp = now.toString(QStringLiteral("yyyyMMdd-hhmmss"));
    const QString freshPath = freeName(path, QStringLiteral(".repair-") + stamp);
    const int otherSize =
        pageSize == Database::kLargePages ? Database::kSmallPages : Database::kLargePages;
    for (const int size : {pageSize, otherSize}) {
        ReadOnlyFile damaged(path, key, size);
        const auto schema = damaged.opened() ? readSchema(damaged) : std::nullopt;
        if (!schema) {
            if (size == pageSize)
                continue;
            // SQLite cannot read the schema at either size. A file whose schema its owner
            // gives (the main database: small, its rows held in memory while it is rebuilt)
            // is rebuilt from its pages, at the size they decrypt with; any other stays.
            if (expected.empty())
                return notRepairable(QStringLiteral("its schema cannot be read with the key "
                                                    "(wrong password, or not a database)"));
            const auto sized = readsWithKey(path, key, pageSize)    ? std::optional<int>(pageSize)
                               : readsWithKey(path, key, otherSize) ? std::optional<int>(otherSize)
                                                                    : std::nullopt;
            if (!sized)
                return notRepairable(QStringLiteral("no page can be read with the key (wrong "
                                                    "password, or not a database)"));
            if (const auto failure =
                    buildFromPages(path, key, *sized, expected, freshPath, outcome)) {
                removeDatabaseFile(freshPath);
                return notRepairable(*failure);
            }
            break;
        }
        if (!isDamaged(damaged))
            return outcome;
        if (const auto failure = buildFreshFile(damaged, *schema, freshPath, key, outcome)) {
            removeDatabaseFile(freshPath);
            return notRepairable(*failure);
        }
        break;
    }

    // The damaged file is moved aside first, so that the original name is never taken by a
    // half-built copy; should the second move fail, the damaged file goes back.
    outcome.damagedCopy = freeName(path, QStringLiteral(".damaged-") + stamp);
    if (!moveDatabaseFile(path, outcome.damagedCopy)) {
        removeDatabaseFile(freshPath);
        return notRepairable(QStringLiteral("the damaged file cannot be renamed"));
    }
    if (!QFile::rename(freshPath, path)) {
        moveDatabaseFile(outcome.damagedCopy, path);
        removeDatabaseFile(freshPath);
        return notRepairable(QStringLiteral("the repaired file cannot take the original name"));
    }
    outcome.result = RepairOutcome::Result::Repaired;
    return outcome;
}

QString repairEventText(const EventLog& events, const QString& path, const RepairOutcome& outcome)
{
    switch (outcome.result) {
    case RepairOutcome::Result::NotDamaged:
        return {};
    case RepairOutcome::Result::Repaired:
        return events.text(
            QStringLiteral("ID0177"),
            QStringLiteral("Database repaired: %1 (%2 rows kept, %3 damaged stretches left "
                           "out; damaged file kept as %4)"),
            {path, QString::number(outcome.rowsCopied), QString::number(outcome.damagedStretches),
             QFileInfo(outcome.damagedCopy).fileName()});
    case RepairOutcome::Result::NotRepairable:
        return events.text(QStringLiteral("ID0178"),
                           QStringLiteral("Database damaged and not repaired: %1 (%2)"),
                           {path, outcome.reason});
    }
    return {};
}

DatabaseRepair::DatabaseRepair(const Clock& clock, EventLog& events, QObject* parent)
    : QObject(parent), m_clock(clock), m_events(events)
{}

void DatabaseRepair::expectSchema(const QString& path, std::vector<ExpectedSchemaEntry> schema)
{
    m_expected.insert(path, std::move(schema));
}

bool DatabaseRepair::repair(const QString& path, const DatabaseKey& key, int pageSize)
{
    const RepairOutcome outcome =
        repairDatabaseFile(path, key, m_clock.now(), pageSize, m_expected.value(path));
    switch (outcome.result) {
    case RepairOutcome::Result::NotDamaged:
        return false;
    case RepairOutcome::Result::Repaired:
        m_reportedUnrepairable.remove(path);
        m_events.Evenimente(repairEventText(m_events, path, outcome));
        Q_EMIT fileRepaired(path);
        return true;
    case RepairOutcome::Result::NotRepairable:
        if (!m_reportedUnrepairable.contains(path)) {
            m_reportedUnrepairable.insert(path);
            m_events.Evenimente(repairEventText(m_events, path, outcome));
        }
        return false;
    }
    return false;
}

bool DatabaseRepair::closeRepairReopen(Database& connection, bool reopen, const char* where)
{
    const QString path = connection.fileName();
    const Database::OpenMode mode = connection.openMode();
    const Database::Sharing sharing = connection.sharing();
    const int pageSize = connection.pageSize();
    connection.clearDamageReport();
    if (path.isEmpty())
        return false; // in memory: nothing on disk to repair
    connection.close();
    const bool repaired = repair(path, connection.key(), pageSize);
    if (reopen) {
        try {
            connection.open(path, mode, sharing, pageSize);
        } catch (const std::exception& e) {
            qWarning("DatabaseRepair::%s: %s (%s) cannot be opened again: %s", where,
                     qPrintable(path), qPrintable(connection.connectionName()), e.what());
        }
    }
    return repaired;
}

void DatabaseRepair::run(Database& connection, const std::function<void()>& work)
{
    try {
        work();
        return;
    } catch (const DatabaseError& e) {
        if (!e.isCorruption())
            throw;
        // Open when the damage showed: the work used a connection opened before it.
        const bool wasOpen = connection.isOpen();
        if (!closeRepairReopen(connection, wasOpen, "run"))
            throw;
    }
    work();
}

bool DatabaseRepair::repairIfDamaged(Database& connection)
{
    if (!connection.damageReported())
        return false;
    return closeRepairReopen(connection, connection.isOpen(), "repairIfDamaged");
}

void DatabaseRepair::openRepairing(Database& connection, const QString& path,
                                   Database::OpenMode mode, Database::Sharing sharing)
{
    run(connection, [&] { connection.open(path, mode, sharing); });
}
