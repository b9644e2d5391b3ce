#include "recorder/browser/archivefilter.h"

#include "recorder/archive/archiveschema.h"
#include "recorder/archive/callrecordrow.h"
#include "recorder/base/eventlog.h"
#include "shared/clock.h"
#include "shared/database.h"
#include "shared/tablelayout.h"

#include <QDir>
#include <QFileInfo>
#include <exception>

namespace {

const QString kDaySchema = QStringLiteral("day");

// The time as the picker gives it, to the second.
QTime toSecond(const QTime& t)
{
    return t.isValid() ? QTime(t.hour(), t.minute(), t.second()) : QTime();
}

QString placeholders(qsizetype n)
{
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

// The folder that holds `path` (no trailing "/").
QString folderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

} // namespace

ListQuery filterCondition(const FilterCriteria& criteria)
{
    ListQuery q;
    QStringList conditions;

    // An invalid time is no bound at all, like the whole-day defaults.
    const QTime t1 = toSecond(criteria.T1);
    const QTime t2 = toSecond(criteria.T2);
    const bool fromT1 = t1.isValid() && t1 != QTime(0, 0, 0);
    const bool toT2 = t2.isValid() && t2 != QTime(23, 59, 59);
    if (criteria.S == criteria.E) {
        conditions << QStringLiteral("C1 = ?");
        q.params << criteria.S;
        if (fromT1) {
            conditions << QStringLiteral("C2 >= ?");
            q.params << t1;
        }
        if (toT2) {
            conditions << QStringLiteral("C2 <= ?");
            q.params << t2;
        }
    } else {
        QString first = QStringLiteral("C1 = ?");
        q.params << criteria.S;
        if (fromT1) {
            first += QStringLiteral(" AND C2 >= ?");
            q.params << t1;
        }
        QString last = QStringLiteral("C1 = ?");
        q.params << criteria.E;
        if (toT2) {
            last += QStringLiteral(" AND C2 <= ?");
            q.params << t2;
        }
        conditions << QStringLiteral("((%1) OR (%2) OR (C1 > ? AND C1 < ?))").arg(first, last);
        q.params << criteria.S << criteria.E;
    }
    if (!criteria.extension.isEmpty()) {
        conditions << QStringLiteral("C3 = ?");
        q.params << criteria.extension;
    }
    if (!criteria.number.isEmpty()) {
        conditions << QStringLiteral("C4 LIKE ?");
        q.params << QString(u'%' + criteria.number + u'%');
    }
    if (!criteria.trunk.isEmpty()) {
        conditions << QStringLiteral("C5 = ?");
        q.params << criteria.trunk;
    }

    QStringList kinds;
    if (criteria.incoming)
        kinds << QStringLiteral("1");
    if (criteria.outgoing)
        kinds << QStringLiteral("2");
    if (criteria.internal)
        kinds << QStringLiteral("3");
    if (criteria.messages)
        kinds << QStringLiteral("0") << QStringLiteral("6") << QStringLiteral("7")
              << QStringLiteral("8");
    QVariantList voices;
    if (criteria.voiceRecordings)
        voices << true;
    if (criteria.soundRecordings)
        voices << false;
    if (!kinds.isEmpty()) {
        conditions << QStringLiteral("C10 IN (") + placeholders(kinds.size()) + u')';
        for (const QString& kind : kinds)
            q.params << kind;
    }
    if (!voices.isEmpty()) {
        conditions << QStringLiteral("C11 IN (") + placeholders(voices.size()) + u')';
        q.params << voices;
    }

    q.sql = QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    return q;
}

ArchiveFilter::ArchiveFilter(Database& connection, const ArchivePaths& paths, EventLog& events,
                             const Clock& clock, QObject* parent)
    : QObject(parent), m_db(connection), m_paths(paths), m_events(events), m_clock(clock)
{
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &ArchiveFilter::timerTick);
}

ArchiveFilter::~ArchiveFilter() = default;

void ArchiveFilter::prepareConnection()
{
    if (!m_db.isOpen())
        m_db.openInMemory();
    bool attached = false;
    for (const QVariantList& database : m_db.select(QStringLiteral("PRAGMA database_list")))
        attached =
            attached || database.value(1).toString().compare(kSchema, Qt::CaseInsensitive) == 0;
    if (!attached)
        m_db.attachInMemory(kSchema);
    setLocking(true);
}

void ArchiveFilter::createResult()
{
    QStringList columns;
    for (const FieldDef& field : ArchiveSchema::callRecord())
        columns << quoteIdentifier(field.name) + u' ' + sqlColumnType(field);
    m_db.exec(QStringLiteral("DROP TABLE IF EXISTS ") + quoteIdentifier(kSchema) + u'.' +
              quoteIdentifier(kResultTable));
    m_db.exec(QStringLiteral("CREATE TABLE ") + quoteIdentifier(kSchema) + u'.' +
              quoteIdentifier(kResultTable) + QStringLiteral(" (") +
              columns.join(QStringLiteral(", ")) + u')');
}

bool ArchiveFilter::start(const FilterCriteria& criteria, bool autoRun)
{
    m_timer.stop();
    m_running = false;
    m_cancelled = false;
    m_skipped.clear();
    m_daysDone = 0;
    m_daysTotal = 0;
    try {
        prepareConnection();
        createResult();
    } catch (const std::exception& e) {
        qWarning("ArchiveFilter: making the result table: %s", e.what());
        return false;
    }

    const ListQuery condition = filterCondition(criteria);
    const QString columns = CallRecordRow::columns().join(QStringLiteral(", "));
    m_insertSql = QStringLiteral("INSERT INTO ") + quoteIdentifier(kSchema) + u'.' +
                  quoteIdentifier(kResultTable) + QStringLiteral(" (") + columns +
                  QStringLiteral(") SELECT ") + columns + QStringLiteral(" FROM ") +
                  quoteIdentifier(kDaySchema) + QStringLiteral(".%1") + condition.sql;
    m_params = condition.params;

    m_next = criteria.S;
    m_end = criteria.E;
    listYears();
    if (m_next.isValid() && m_end.isValid() && m_next <= m_end)
        m_daysTotal = m_next.daysTo(m_end) + 1;
    m_running = true;
    Q_EMIT progress(m_daysDone, m_daysTotal);
    if (autoRun)
        m_timer.start();
    return true;
}

void ArchiveFilter::listYears()
{
    // The year folders are listed once, so that a range over centuries without archives costs
    // one look at the records folder rather than one per year.
    m_years.clear();
    const QString prefix = QStringLiteral("Year_");
    const QStringList names =
        QDir(m_paths.recordsFolder()).entryList({prefix + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        bool ok = false;
        const int year = name.mid(prefix.size()).toInt(&ok);
        // Only a folder named exactly as the archive names the year's folder.
        const QDate first(year, 1, 1);
        if (!ok || !first.isValid())
            continue;
        const QString dayFolder = folderOf(m_paths.callArchive(first).file);
        if (QFileInfo(folderOf(folderOf(dayFolder))).fileName() == name)
            m_years.insert(year);
    }
}

QDate ArchiveFilter::nextCandidate(int& looks)
{
    // Past the end (or past the last date there is): the range is done.
    const auto moveTo = [this](const QDate& day) {
        if (!day.isValid() || day > m_end) {
            m_daysDone = m_daysTotal;
            return;
        }
        m_daysDone += m_next.daysTo(day);
        m_next = day;
    };
    while (m_daysDone < m_daysTotal && looks < kLooksPerStep) {
        if (!m_years.contains(m_next.year())) {
            const auto later = m_years.upper_bound(m_next.year());
            moveTo(later == m_years.end() ? QDate() : QDate(*later, 1, 1));
            continue;
        }
        const QString monthFolder = folderOf(folderOf(m_paths.callArchive(m_next).file));
        ++looks;
        if (!QFileInfo(monthFolder).isDir()) {
            moveTo(QDate(m_next.year(), m_next.month(), 1).addMonths(1));
            continue;
        }
        // The days of a month that exists: a file look each.
        while (m_daysDone < m_daysTotal && looks < kLooksPerStep) {
            const QDate day = m_next;
            ++looks;
            if (QFileInfo::exists(m_paths.callArchive(day).file))
                return day;
            moveTo(day.addDays(1));
            if (m_next.day() == 1)
                break;
        }
    }
    return {};
}

bool ArchiveFilter::step()
{
    if (!m_running)
        return false;
    int looks = 0;
    const QDate day = nextCandidate(looks);
    if (day.isValid()) {
        queryDay(m_paths.callArchive(day));
        ++m_daysDone;
        m_next = day.addDays(1);
    }
    Q_EMIT progress(m_daysDone, m_daysTotal);
    if (m_daysDone >= m_daysTotal) {
        finish(false);
        return false;
    }
    return true;
}

void ArchiveFilter::copyDay(const ArchivePaths::ArchiveFile& archive)
{
    m_db.exec(QStringLiteral("ATTACH DATABASE ? AS ") + quoteIdentifier(kDaySchema) +
                  QStringLiteral(" KEY ?"),
              {archive.file, QString(QStringLiteral("x'") + m_db.key().hex() + u'\'')});
    const auto detach = [&] {
        try {
            m_db.exec(QStringLiteral("DETACH DATABASE ") + quoteIdentifier(kDaySchema));
        } catch (const std::exception& e) {
            qWarning("ArchiveFilter: detaching %s: %s", qPrintable(archive.file), e.what());
        }
    };
    try {
        // The first read of the file: a damaged file or another key shows here. A file
        // without its day's table has no rows.
        if (m_db.tableExists(archive.table, kDaySchema))
            m_db.exec(m_insertSql.arg(quoteIdentifier(archive.table)), m_params);
    } catch (...) {
        detach();
        throw;
    }
    detach();
}

void ArchiveFilter::setLocking(bool exclusive)
{
    // Exclusive locking keeps the write-ahead log's index of an attached archive in this
    // connection's memory: no shared-memory file is made and removed for every day, which
    // is most of the cost of reading a day. Another connection that has the file open keeps
    // it from being locked so; the day is then read with normal locking, waiting for a
    // writer as long as the other connections do.
    m_db.selectValue(exclusive ? QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")
                               : QStringLiteral("PRAGMA locking_mode = NORMAL"));
    m_db.selectValue(
        QStringLiteral("PRAGMA busy_timeout = %1").arg(exclusive ? 0 : kBusyTimeoutMs));
}

void ArchiveFilter::queryDay(const ArchivePaths::ArchiveFile& archive)
{
    const auto skip = [&](const std::exception& e) {
        // The statement failed as a whole: none of the day's rows are in "Temp".
        qWarning("ArchiveFilter: day archive %s skipped: %s", qPrintable(archive.file), e.what());
        m_skipped << archive.file;
        m_events.Evenimente(QStringLiteral("Filter: day archive not readable, skipped: ") +
                            archive.file);
        m_db.clearDamageReport();
    };
    try {
        copyDay(archive);
        return;
    } catch (const DatabaseError& e) {
        if (e.isCorruption()) {
            skip(e);
            return;
        }
        qWarning("ArchiveFilter: day archive %s not locked alone, read shared: %s",
                 qPrintable(archive.file), e.what());
    } catch (const std::exception& e) {
        skip(e);
        return;
    }
    try {
        setLocking(false);
        copyDay(archive);
    } catch (const std::exception& e) {
        skip(e);
    }
    try {
        setLocking(true);
    } catch (const std::exception& e) {
        qWarning("ArchiveFilter: locking mode: %s", e.what());
    }
}

void ArchiveFilter::runToEnd()
{
    m_timer.stop();
    while (step()) {
    }
}

void ArchiveFilter::timerTick()
{
    const qint64 began = m_clock.monotonicMs();
    while (m_running && step()) {
        if (m_clock.monotonicMs() - began >= kStepBudgetMs)
            return;
    }
}

void ArchiveFilter::cancel()
{
    if (!m_running)
        return;
    finish(true);
}

void ArchiveFilter::finish(bool cancelled)
{
    m_timer.stop();
    m_running = false;
    m_cancelled = cancelled;
    Q_EMIT finished(cancelled);
}

void ArchiveFilter::discard()
{
    m_timer.stop();
    m_running = false;
    if (!m_db.isOpen())
        return;
    try {
        m_db.exec(QStringLiteral("DROP TABLE IF EXISTS ") + quoteIdentifier(kSchema) + u'.' +
                  quoteIdentifier(kResultTable));
    } catch (const std::exception& e) {
        qWarning("ArchiveFilter: dropping the result table: %s", e.what());
    }
}

qint64 ArchiveFilter::resultCount() const
{
    if (!m_db.isOpen())
        return 0;
    try {
        if (!m_db.tableExists(kResultTable, kSchema))
            return 0;
        return m_db
            .selectValue(QStringLiteral("SELECT count(*) FROM ") + quoteIdentifier(kSchema) + u'.' +
                         quoteIdentifier(kResultTable))
            .value_or(0)
            .toLongLong();
    } catch (const std::exception& e) {
        qWarning("ArchiveFilter: counting the result: %s", e.what());
        return 0;
    }
}
