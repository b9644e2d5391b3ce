#include "recorder/archive/attachmentreader.h"

#include "recorder/archive/attachmentstore.h"
#include "recorder/archive/dayarchive.h"
#include "shared/database.h"

#include <QFileInfo>
#include <algorithm>
#include <sqlcipher/sqlite3.h>

namespace {

// A recording's blob is read once from start to end, so its pages are never read again; a
// small page cache keeps the table's own pages and little else, however many archives are
// open.
constexpr int kCacheKiB = 256;

// An open blob handle, closed however the read ends.
class BlobHandle
{
public:
    BlobHandle() = default;
    ~BlobHandle()
    {
        if (m_blob)
            sqlite3_blob_close(m_blob);
    }
    BlobHandle(const BlobHandle&) = delete;
    BlobHandle& operator=(const BlobHandle&) = delete;
    sqlite3_blob** out() { return &m_blob; }
    sqlite3_blob* get() const { return m_blob; }

private:
    sqlite3_blob* m_blob = nullptr;
};

// The C1 of the row `rowid` of `table`, read into one buffer of its size.
QByteArray readBlob(Database& db, const QString& table, qint64 rowid)
{
    BlobHandle blob;
    const QByteArray tableName = table.toUtf8();
    int rc =
        sqlite3_blob_open(db.handle(), "main", tableName.constData(), "C1", rowid, 0, blob.out());
    if (rc != SQLITE_OK)
        db.fail(rc, QStringLiteral("opening the audio of row %1 of %2").arg(rowid).arg(table));
    const int size = sqlite3_blob_bytes(blob.get());
    QByteArray audio(size, Qt::Uninitialized);
    rc = sqlite3_blob_read(blob.get(), audio.data(), size, 0);
    if (rc != SQLITE_OK)
        db.fail(rc, QStringLiteral("reading the audio of row %1 of %2").arg(rowid).arg(table));
    return audio;
}

} // namespace

AttachmentReader::AttachmentReader(ArchivePaths paths, DatabaseKey key, QString connectionName,
                                   int openArchives)
    : m_paths(std::move(paths)), m_key(std::move(key)), m_connectionName(std::move(connectionName)),
      m_limit(std::max(1, openArchives))
{}

AttachmentReader::~AttachmentReader() = default;

std::optional<QByteArray> AttachmentReader::read(const QString& IDr, const QString& IDm)
{
    if (IDr.isEmpty())
        return std::nullopt;
    const auto archive = AttachmentStore::locate(m_paths, IDr, IDm);
    if (!archive)
        return std::nullopt;
    try {
        Database* db = connectionFor(archive->file, archive->table);
        if (!db)
            return std::nullopt;
        // The first row of the recording, as the attachment store reads it. The blob is
        // opened while this statement still holds its read transaction, so the row found is
        // the row read.
        Statement find(*db, QStringLiteral("SELECT rowid, typeof(C1) FROM ") +
                                quoteIdentifier(archive->table) +
                                QStringLiteral(" WHERE C0 = ? ORDER BY rowid LIMIT 1"));
        find.bind(1, IDr);
        if (!find.step())
            return std::nullopt;
        const qint64 rowid = find.value(0).toLongLong();
        const QString type = find.value(1).toString();
        if (type == u"null")
            return QByteArray();
        if (type == u"blob" || type == u"text")
            return readBlob(*db, archive->table, rowid);
        // A number where audio belongs: its value as the attachment store gives it.
        const auto value =
            db->selectValue(QStringLiteral("SELECT C1 FROM ") + quoteIdentifier(archive->table) +
                                QStringLiteral(" WHERE rowid = ?"),
                            {rowid});
        return value ? value->toByteArray() : QByteArray();
    } catch (...) {
        closeArchive(archive->file);
        throw;
    }
}

Database* AttachmentReader::connectionFor(const QString& file, const QString& table)
{
    const auto it = std::find_if(m_open.begin(), m_open.end(),
                                 [&](const OpenArchive& open) { return open.file == file; });
    if (it != m_open.end()) {
        std::rotate(m_open.begin(), it, it + 1);
        return m_open.front().connection.get();
    }
    if (!QFileInfo::exists(file))
        return nullptr;
    auto connection = std::make_unique<Database>(m_connectionName, m_key);
    if (!DayArchive::openForReading(*connection, file, table, Database::kLargePages))
        return nullptr;
    connection->exec(QStringLiteral("PRAGMA cache_size = -%1").arg(kCacheKiB));
    if (int(m_open.size()) >= m_limit)
        m_open.pop_back();
    m_open.insert(m_open.begin(), OpenArchive{file, std::move(connection)});
    return m_open.front().connection.get();
}

void AttachmentReader::closeArchive(const QString& file)
{
    std::erase_if(m_open, [&](const OpenArchive& open) { return open.file == file; });
}
