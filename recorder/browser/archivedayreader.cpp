#include "recorder/browser/archivedayreader.h"

#include "recorder/archive/annotationarchive.h"
#include "recorder/browser/annotationfilter.h"
#include "shared/formatdt.h"

#include <QDate>
#include <QFileInfo>
#include <QTime>
#include <cstring>
#include <exception>
#include <memory>
#include <sqlcipher/sqlite3.h>

namespace {

const QString kDaySchema = QStringLiteral("day");

struct StatementDeleter
{
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};

// Binds the filter's values: texts, dates and times in their stored text forms, flags as 0/1.
int bindValue(sqlite3_stmt* stmt, int index, const QVariant& value)
{
    const auto bindText = [&](const QString& s) {
        const QByteArray utf8 = s.toUtf8();
        return sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    };
    if (value.isNull() || !value.isValid())
        return sqlite3_bind_null(stmt, index);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return sqlite3_bind_int(stmt, index, value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(stmt, index, value.toLongLong());
    case QMetaType::QDate:
        return bindText(FormatDT::date(value.toDate()));
    case QMetaType::QTime:
        return bindText(FormatDT::time(value.toTime()));
    default:
        return bindText(value.toString());
    }
}

} // namespace

// --- DayRows ------------------------------------------------------------------------------

namespace {

template <typename T> void put(std::vector<char>& data, const T& value)
{
    const size_t at = data.size();
    data.resize(at + sizeof(T));
    std::memcpy(data.data() + at, &value, sizeof(T));
}

template <typename T> T get(const std::vector<char>& data, size_t& at)
{
    T value;
    std::memcpy(&value, data.data() + at, sizeof(T));
    at += sizeof(T);
    return value;
}

} // namespace

void DayRows::appendRow(sqlite3_stmt* select)
{
    m_columns = sqlite3_column_count(select);
    for (int column = 0; column < m_columns; ++column) {
        const int type = sqlite3_column_type(select, column);
        m_data.push_back(char(type));
        switch (type) {
        case SQLITE_INTEGER:
            put(m_data, qint64(sqlite3_column_int64(select, column)));
            break;
        case SQLITE_FLOAT:
            put(m_data, sqlite3_column_double(select, column));
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const void* bytes = type == SQLITE_TEXT
                                    ? static_cast<const void*>(sqlite3_column_text(select, column))
                                    : sqlite3_column_blob(select, column);
            const int size = sqlite3_column_bytes(select, column);
            put(m_data, qint32(size));
            const size_t at = m_data.size();
            m_data.resize(at + size_t(size));
            if (size > 0)
                std::memcpy(m_data.data() + at, bytes, size_t(size));
            break;
        }
        default:
            break;
        }
    }
    ++m_rows;
}

int DayRows::bindRow(sqlite3_stmt* insert, size_t& at, int first) const
{
    for (int column = first; column < first + m_columns; ++column) {
        const int type = m_data[at++];
        int rc = SQLITE_OK;
        switch (type) {
        case SQLITE_INTEGER:
            rc = sqlite3_bind_int64(insert, column, get<qint64>(m_data, at));
            break;
        case SQLITE_FLOAT:
            rc = sqlite3_bind_double(insert, column, get<double>(m_data, at));
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const qint32 size = get<qint32>(m_data, at);
            const char* bytes = m_data.data() + at;
            at += size_t(size);
            rc = type == SQLITE_TEXT
                     ? sqlite3_bind_text(insert, column, bytes, size, SQLITE_STATIC)
                     : sqlite3_bind_blob(insert, column, bytes, size, SQLITE_STATIC);
            break;
        }
        default:
            rc = sqlite3_bind_null(insert, column);
            break;
        }
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

// --- ArchiveDayReader ---------------------------------------------------------------------

ArchiveDayReader::ArchiveDayReader(const QString& connectionName, const DatabaseKey& key)
    : m_db(connectionName, key), m_keyLiteral(QStringLiteral("x'") + key.hex() + u'\'')
{}

void ArchiveDayReader::ensureOpen()
{
    if (m_db.isOpen())
        return;
    m_db.openInMemory();
    setLocking(true);
}

void ArchiveDayReader::setLocking(bool exclusive)
{
    m_db.selectValue(exclusive ? QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")
                               : QStringLiteral("PRAGMA locking_mode = NORMAL"));
    m_db.selectValue(
        QStringLiteral("PRAGMA busy_timeout = %1").arg(exclusive ? 0 : kBusyTimeoutMs));
}

DayRows ArchiveDayReader::collect(const QString& sql, const QVariantList& params)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(m_db.handle(), text.constData(), int(text.size()), &raw, nullptr);
    std::unique_ptr<sqlite3_stmt, StatementDeleter> stmt(raw);
    if (rc != SQLITE_OK)
        m_db.fail(rc, sql);
    for (int i = 0; i < params.size(); ++i) {
        rc = bindValue(stmt.get(), i + 1, params[i]);
        if (rc != SQLITE_OK)
            m_db.fail(rc, sql);
    }
    DayRows rows;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
        rows.appendRow(stmt.get());
    if (rc != SQLITE_DONE)
        m_db.fail(rc, sql);
    return rows;
}

DayRows ArchiveDayReader::copyDay(const ArchivePaths::ArchiveFile& archive, const DayQuery& query)
{
    m_db.exec(QStringLiteral("ATTACH DATABASE ? AS ") + quoteIdentifier(kDaySchema) +
                  QStringLiteral(" KEY ?"),
              {archive.file, m_keyLiteral});
    const auto detach = [&] {
        try {
            m_db.exec(QStringLiteral("DETACH DATABASE ") + quoteIdentifier(kDaySchema));
        } catch (const std::exception& e) {
            qWarning("ArchiveDayReader: detaching %s: %s", qPrintable(archive.file), e.what());
        }
    };
    DayRows rows;
    try {
        // The first read of the file: a damaged file or another key shows here. A file
        // without its day's table has no rows.
        if (m_db.tableExists(archive.table, kDaySchema))
            rows = query.readsAnnotations
                       ? collectAnnotated(archive, query)
                       : collect(query.sql.arg(quoteIdentifier(archive.table)), query.params);
    } catch (...) {
        detach();
        throw;
    }
    detach();
    return rows;
}

DayRows ArchiveDayReader::collectAnnotated(const ArchivePaths::ArchiveFile& archive,
                                           const DayQuery& query)
{
    const QString notes = AnnotationArchive::fileBeside(archive);
    if (!QFileInfo::exists(notes))
        return {};
    const QString schema = AnnotationFilter::kAnnotationSchema;
    m_db.exec(QStringLiteral("ATTACH DATABASE ? AS ") + quoteIdentifier(schema) +
                  QStringLiteral(" KEY ?"),
              {notes, m_keyLiteral});
    const auto detach = [&] {
        try {
            m_db.exec(QStringLiteral("DETACH DATABASE ") + quoteIdentifier(schema));
        } catch (const std::exception& e) {
            qWarning("ArchiveDayReader: detaching %s: %s", qPrintable(notes), e.what());
        }
    };
    DayRows rows;
    try {
        // A file made by the first hold of its day has no notes yet, and the other way round
        // (both tables are made together, but a file of another version may lack one).
        if (m_db.tableExists(AnnotationArchive::kNotesTable, schema) &&
            m_db.tableExists(AnnotationArchive::kHoldsTable, schema))
            rows = collect(query.sql.arg(quoteIdentifier(archive.table)), query.params);
    } catch (...) {
        detach();
        throw;
    }
    detach();
    return rows;
}

DayResult ArchiveDayReader::read(const ArchivePaths::ArchiveFile& archive, const DayQuery& query)
{
    DayResult result;
    result.file = archive.file;
    const auto fail = [&](const std::exception& e) {
        // The day's rows so far are dropped: a day is in the result whole or not at all.
        result.rows = DayRows();
        result.failed = true;
        result.error = QString::fromUtf8(e.what());
        m_db.clearDamageReport();
    };
    try {
        ensureOpen();
        result.rows = copyDay(archive, query);
        return result;
    } catch (const DatabaseError& e) {
        if (e.isCorruption()) {
            fail(e);
            return result;
        }
        if ((e.code() & 0xff) == SQLITE_ERROR) {
            // A statement the engine refuses fails the same way on every day and says nothing
            // of the file: not read again, not taken for damage.
            fail(e);
            result.queryFailed = true;
            return result;
        }
        qWarning("ArchiveDayReader: day archive %s not locked alone, read shared: %s",
                 qPrintable(archive.file), e.what());
    } catch (const std::exception& e) {
        fail(e);
        return result;
    }
    try {
        setLocking(false);
        result.rows = copyDay(archive, query);
    } catch (const std::exception& e) {
        fail(e);
    }
    try {
        setLocking(true);
    } catch (const std::exception& e) {
        qWarning("ArchiveDayReader: locking mode: %s", e.what());
    }
    return result;
}
