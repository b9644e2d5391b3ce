#include "recorder/browser/resultpages.h"

#include "shared/database.h"
#include "shared/tablelayout.h"

#include <exception>

ResultPages::ResultPages(Database& db, QString schema, QString table)
    : m_db(db), m_schema(std::move(schema)), m_table(std::move(table))
{}

ResultPages::~ResultPages()
{
    close();
}

QString ResultPages::orderTable() const
{
    return quoteIdentifier(m_schema) + u'.' + quoteIdentifier(m_table + QStringLiteral("Order"));
}

void ResultPages::open(const QString& orderBy)
{
    close();
    try {
        m_db.exec(QStringLiteral("DROP TABLE IF EXISTS ") + orderTable());
        number(orderBy);
    } catch (...) {
        close();
        throw;
    }
    m_open = true;
}

void ResultPages::number(const QString& orderBy)
{
    const QString table = quoteIdentifier(m_schema) + u'.' + quoteIdentifier(m_table);
    m_db.exec(QStringLiteral("CREATE TABLE ") + orderTable() +
              QStringLiteral(" (pos INTEGER PRIMARY KEY, rid INTEGER NOT NULL)"));
    // Rows inserted in the SELECT's order take positions 1, 2, 3 ...
    m_db.exec(QStringLiteral("INSERT INTO ") + orderTable() +
              QStringLiteral(" (rid) SELECT rowid FROM ") + table + u' ' + orderBy +
              QStringLiteral(", rowid"));
    m_count = m_db.selectValue(QStringLiteral("SELECT count(*) FROM ") + orderTable())
                  .value_or(0)
                  .toLongLong();
}

void ResultPages::close()
{
    m_pages.clear();
    m_recent.clear();
    m_count = 0;
    m_pagesRead = 0;
    m_open = false;
    if (!m_db.isOpen())
        return;
    try {
        m_db.exec(QStringLiteral("DROP TABLE IF EXISTS ") + orderTable());
    } catch (const std::exception& e) {
        qWarning("ResultPages: dropping the positions of %s: %s", qPrintable(m_table), e.what());
    }
}

const CallRecordRow& ResultPages::row(qint64 position)
{
    if (!m_open || position < 0 || position >= m_count)
        return m_empty;
    Page& p = page(position / kPageRows);
    const size_t at = size_t(position % kPageRows);
    return at < p.rows.size() ? p.rows[at] : m_empty;
}

ResultPages::Page& ResultPages::page(qint64 number)
{
    const auto found = m_pages.find(number);
    if (found != m_pages.end()) {
        m_recent.splice(m_recent.begin(), m_recent, found->second.used);
        return found->second;
    }
    if (m_pages.size() >= kCachedPages) {
        m_pages.erase(m_recent.back());
        m_recent.pop_back();
    }
    Page fresh;
    const QString columns =
        QStringLiteral("t.") + CallRecordRow::columns().join(QStringLiteral(", t."));
    try {
        const auto stored = m_db.select(
            QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + orderTable() +
                QStringLiteral(" o JOIN ") + quoteIdentifier(m_schema) + u'.' +
                quoteIdentifier(m_table) +
                QStringLiteral(
                    " t ON t.rowid = o.rid WHERE o.pos > ? AND o.pos <= ? ORDER BY o.pos"),
            {number * kPageRows, (number + 1) * kPageRows});
        fresh.rows.reserve(stored.size());
        for (const QVariantList& values : stored)
            fresh.rows.push_back(CallRecordRow::fromValues(values));
        ++m_pagesRead;
    } catch (const std::exception& e) {
        // The page stays empty in the cache: its rows show empty rather than being read again
        // for every cell.
        qWarning("ResultPages: reading rows of %s: %s", qPrintable(m_table), e.what());
    }
    m_recent.push_front(number);
    fresh.used = m_recent.begin();
    return m_pages.emplace(number, std::move(fresh)).first->second;
}
