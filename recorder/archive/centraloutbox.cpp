#include "recorder/archive/centraloutbox.h"

CentralOutbox::CentralOutbox(const QString& path, const DatabaseKey& key, qint64 limit)
    : m_path(path), m_db(QStringLiteral("CalvetraOutbox"), key), m_limit(limit)
{}

void CentralOutbox::open()
{
    if (m_db.isOpen())
        return;
    m_db.open(m_path, Database::OpenMode::CreateIfMissing);
    m_db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"Outbox\" ("
                             "Id INTEGER PRIMARY KEY AUTOINCREMENT, Day TEXT NOT NULL, "
                             "KeyColumn TEXT NOT NULL, KeyValue TEXT NOT NULL, "
                             "UNIQUE (Day, KeyColumn, KeyValue))"));
}

bool CentralOutbox::add(const std::vector<Ref>& refs)
{
    if (refs.empty())
        return true;
    try {
        open();
        Transaction t(m_db);
        qint64 count = m_db.selectValue(QStringLiteral("SELECT count(*) FROM \"Outbox\""))
                           .value_or(0)
                           .toLongLong();
        for (const Ref& ref : refs) {
            Ref stored = ref;
            if (count >= m_limit && !ref.column.isEmpty())
                stored = Ref{ref.day, QString(), QString()};
            m_db.exec(QStringLiteral("INSERT OR REPLACE INTO \"Outbox\" (Day, KeyColumn, KeyValue) "
                                     "VALUES (?, ?, ?)"),
                      {stored.day.toString(Qt::ISODate), stored.column, stored.value});
            ++count;
        }
        t.commit();
        return true;
    } catch (const std::exception& e) {
        qWarning("central outbox %s: adding %d entries: %s", qPrintable(m_path), int(refs.size()),
                 e.what());
        return false;
    }
}

std::vector<CentralOutbox::Entry> CentralOutbox::oldest(int count)
{
    open();
    std::vector<Entry> entries;
    for (const QVariantList& row :
         m_db.select(QStringLiteral("SELECT Id, Day, KeyColumn, KeyValue FROM \"Outbox\" "
                                    "ORDER BY Id LIMIT ?"),
                     {count})) {
        Entry e;
        e.id = row.at(0).toLongLong();
        e.ref.day = QDate::fromString(row.at(1).toString(), Qt::ISODate);
        e.ref.column = row.at(2).toString();
        e.ref.value = row.at(3).toString();
        entries.push_back(e);
    }
    return entries;
}

void CentralOutbox::remove(const std::vector<qint64>& ids)
{
    open();
    Transaction t(m_db);
    Statement remove(m_db, QStringLiteral("DELETE FROM \"Outbox\" WHERE Id = ?"));
    for (const qint64 id : ids) {
        remove.reset();
        remove.bind(1, id);
        remove.step();
    }
    t.commit();
}

qint64 CentralOutbox::size()
{
    open();
    return m_db.selectValue(QStringLiteral("SELECT count(*) FROM \"Outbox\""))
        .value_or(0)
        .toLongLong();
}

bool CentralOutbox::holdsDay(const QDate& day)
{
    try {
        open();
        return m_db
            .selectValue(QStringLiteral("SELECT 1 FROM \"Outbox\" WHERE Day = ? LIMIT 1"),
                         {day.toString(Qt::ISODate)})
            .has_value();
    } catch (const std::exception& e) {
        qWarning("central outbox %s: reading: %s", qPrintable(m_path), e.what());
        return true;
    }
}
