#include "recorder/browser/archivefilter.h"

#include "recorder/archive/archiveschema.h"
#include "recorder/archive/callrecordrow.h"
#include "recorder/base/eventlog.h"
#include "recorder/browser/annotationfilter.h"
#include "recorder/browser/archivedaypool.h"
#include "shared/clock.h"
#include "shared/database.h"
#include "shared/tablelayout.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <exception>
#include <sqlcipher/sqlite3.h>

namespace {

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
        // The text anywhere in the number, taken literally: "%" and "_" are characters like any
        // other, and no text is too long to look for (LIKE refuses long patterns).
        conditions << QStringLiteral("instr(C4, ?) > 0");
        q.params << criteria.number;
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

ArchiveFilter::~ArchiveFilter()
{
    dropPending();
    // The workers end after the day each is reading.
    m_pool.reset();
}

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

sqlite3_stmt* ArchiveFilter::prepareInsert(int rows)
{
    const QStringList& columns = CallRecordRow::columns();
    QStringList values;
    for (int i = 0; i < rows; ++i)
        values << u'(' + placeholders(columns.size()) + u')';
    const QByteArray sql =
        (QStringLiteral("INSERT INTO ") + quoteIdentifier(kSchema) + u'.' +
         quoteIdentifier(kResultTable) + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) +
         QStringLiteral(") VALUES ") + values.join(QStringLiteral(", ")))
            .toUtf8();
    sqlite3_stmt* statement = nullptr;
    const int rc =
        sqlite3_prepare_v2(m_db.handle(), sql.constData(), int(sql.size()), &statement, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        m_db.fail(rc, QString::fromUtf8(sql.left(200)));
    }
    return statement;
}

void ArchiveFilter::dropPending()
{
    commitBatch();
    if (m_pool)
        m_pool->cancel();
    m_pending.clear();
    // The statements would keep the old table's schema; they are prepared again for each run.
    sqlite3_finalize(m_insert);
    sqlite3_finalize(m_insertMany);
    m_insert = nullptr;
    m_insertMany = nullptr;
}

bool ArchiveFilter::start(const FilterCriteria& criteria, bool autoRun)
{
    m_timer.stop();
    dropPending();
    m_running = false;
    m_cancelled = false;
    m_skipped.clear();
    m_daysDone = 0;
    m_daysTotal = 0;
    m_scanned = 0;
    try {
        prepareConnection();
        createResult();
        m_insert = prepareInsert(1);
        m_rowsPerInsert = std::clamp(int(999 / CallRecordRow::columns().size()), 1, kRowsPerInsert);
        m_insertMany = prepareInsert(m_rowsPerInsert);
    } catch (const std::exception& e) {
        qWarning("ArchiveFilter: making the result table: %s", e.what());
        return false;
    }

    const ListQuery condition = filterCondition(criteria);
    const ListQuery annotated = AnnotationFilter::condition(criteria);
    DayQuery query;
    query.sql = QStringLiteral("SELECT ") + CallRecordRow::columns().join(QStringLiteral(", ")) +
                QStringLiteral(" FROM day.%1") + condition.sql + annotated.sql +
                // In the order the rows were stored, whichever index the search takes.
                QStringLiteral(" ORDER BY rowid");
    query.params = condition.params + annotated.params;
    query.readsAnnotations = AnnotationFilter::needed(criteria);
    if (!m_pool)
        m_pool =
            std::make_unique<ArchiveDayPool>(m_db.key(), ArchiveDayPool::workersForThisMachine());
    m_pool->begin(std::move(query));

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
    // Past the end (or past the last date there is): the range is scanned.
    const auto moveTo = [this](const QDate& day) {
        if (!day.isValid() || day > m_end) {
            m_scanned = m_daysTotal;
            return;
        }
        m_scanned += m_next.daysTo(day);
        m_next = day;
    };
    while (m_scanned < m_daysTotal && looks < kLooksPerStep) {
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
        while (m_scanned < m_daysTotal && looks < kLooksPerStep) {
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

void ArchiveFilter::handOutDays(int& looks)
{
    while (qsizetype(m_pending.size()) < kDaysInFlight && m_scanned < m_daysTotal) {
        const QDate day = nextCandidate(looks);
        if (!day.isValid())
            return;
        const ArchivePaths::ArchiveFile archive = m_paths.callArchive(day);
        m_pool->submit(++m_handedOut, archive);
        ++m_scanned;
        m_pending.push_back({m_handedOut, archive.file, m_scanned});
        // The last date there is has no next day; the range ends with it.
        const QDate after = day.addDays(1);
        if (after.isValid())
            m_next = after;
        else
            m_scanned = m_daysTotal;
    }
}

bool ArchiveFilter::advance()
{
    if (!m_running)
        return false;
    int looks = 0;
    handOutDays(looks);
    if (!m_pending.empty()) {
        const Pending day = m_pending.front();
        m_pending.pop_front();
        mergeDay(day);
        m_daysDone = day.daysThrough;
    }
    // Nothing handed out: the days scanned so far are done (those past the last day handed
    // out have no archive).
    if (m_pending.empty())
        m_daysDone = m_scanned;
    if (m_pending.empty() && m_scanned >= m_daysTotal) {
        commitBatch();
        Q_EMIT progress(m_daysDone, m_daysTotal);
        // A slot of progress() may have cancelled the run already.
        if (m_running)
            finish(false);
        return false;
    }
    return true;
}

bool ArchiveFilter::step()
{
    const bool more = advance();
    if (more) {
        commitBatch();
        Q_EMIT progress(m_daysDone, m_daysTotal);
    }
    return more;
}

void ArchiveFilter::mergeDay(const Pending& day)
{
    DayResult result = m_pool->take(day.number);
    if (result.failed && result.queryFailed) {
        // The day's file is not at fault: no event names it as unreadable.
        qWarning("ArchiveFilter: the filter's query failed on %s: %s", qPrintable(day.file),
                 qPrintable(result.error));
        return;
    }
    if (result.failed) {
        skip(day.file, result.error);
        return;
    }
    try {
        insertRows(result.rows);
    } catch (const std::exception& e) {
        skip(day.file, QString::fromUtf8(e.what()));
    }
}

void ArchiveFilter::insertRows(const DayRows& rows)
{
    if (rows.rowCount() == 0)
        return;
    // The days merged between two commits share one transaction (a commit costs about as much
    // as a day's rows); each day is a savepoint in it, so that its rows are in "Temp" whole or
    // not at all.
    if (!m_batch)
        m_batch = std::make_unique<Transaction>(m_db);
    Transaction day(m_db);
    size_t at = 0;
    qsizetype left = rows.rowCount();
    const auto insert = [&](sqlite3_stmt* statement, int count) {
        for (int row = 0; row < count; ++row) {
            const int rc = rows.bindRow(statement, at, row * rows.columns() + 1);
            if (rc != SQLITE_OK)
                m_db.fail(rc, QStringLiteral("binding a row of the result"));
        }
        const int rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        if (rc != SQLITE_DONE)
            m_db.fail(rc, QStringLiteral("inserting rows of the result"));
    };
    for (; left >= m_rowsPerInsert; left -= m_rowsPerInsert)
        insert(m_insertMany, m_rowsPerInsert);
    for (; left > 0; --left)
        insert(m_insert, 1);
    day.commit();
}

void ArchiveFilter::commitBatch()
{
    if (!m_batch)
        return;
    try {
        m_batch->commit();
    } catch (const std::exception& e) {
        qWarning("ArchiveFilter: committing the rows merged: %s", e.what());
    }
    m_batch.reset();
}

void ArchiveFilter::skip(const QString& file, const QString& why)
{
    // None of the day's rows are in "Temp".
    qWarning("ArchiveFilter: day archive %s skipped: %s", qPrintable(file), qPrintable(why));
    m_skipped << file;
    m_events.Evenimente(
        m_events.text(QStringLiteral("ID0174"),
                      QStringLiteral("Filter: a day archive could not be read and was skipped:")) +
        u' ' + file);
}

void ArchiveFilter::runToEnd()
{
    m_timer.stop();
    for (int merged = 1; advance(); ++merged) {
        if (merged % kDaysPerCommit == 0) {
            commitBatch();
            Q_EMIT progress(m_daysDone, m_daysTotal);
        }
    }
}

void ArchiveFilter::timerTick()
{
    // The days of a turn are committed, and their progress shown, once at its end.
    const qint64 began = m_clock.monotonicMs();
    for (int merged = 1; advance(); ++merged) {
        if (merged % kDaysPerCommit == 0 || m_clock.monotonicMs() - began >= kStepBudgetMs) {
            commitBatch();
            Q_EMIT progress(m_daysDone, m_daysTotal);
            if (m_clock.monotonicMs() - began >= kStepBudgetMs)
                return;
        }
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
    dropPending();
    m_running = false;
    m_cancelled = cancelled;
    Q_EMIT finished(cancelled);
}

void ArchiveFilter::discard()
{
    m_timer.stop();
    dropPending();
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
