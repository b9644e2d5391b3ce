#include "recorder/archive/attachmentreader.h"

#include "recorder/archive/attachmenthash.h"
#include "recorder/archive/attachmentstore.h"
#include "recorder/archive/dayarchive.h"
#include "shared/database.h"
#include "shared/sha256.h"

#include <QFileInfo>
#include <algorithm>
#include <sqlcipher/sqlite3.h>

namespace {

// A recording's blob is read once from start to end, so its pages are never read again; a
// small page cache keeps the table's own pages and little else, however many archives are
// open.
constexpr int kCacheKiB = 256;
// Hashed pieces: small enough that a piece is still in the processor's cache when it is
// hashed, large enough that the blob is read in few calls.
constexpr int kHashPieceBytes = 128 * 1024;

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

// The C1 of the row `rowid` of `table`, read into one buffer of its size; hashed into `hash`
// as it is read when one is given.
QByteArray readBlob(Database& db, const QString& table, qint64 rowid, Sha256* hash)
{
    BlobHandle blob;
    const QByteArray tableName = table.toUtf8();
    int rc =
        sqlite3_blob_open(db.handle(), "main", tableName.constData(), "C1", rowid, 0, blob.out());
    if (rc != SQLITE_OK)
        db.fail(rc, QStringLiteral("opening the audio of row %1 of %2").arg(rowid).arg(table));
    const int size = sqlite3_blob_bytes(blob.get());
    QByteArray audio(size, Qt::Uninitialized);
    const int piece = hash ? kHashPieceBytes : std::max(size, 1);
    for (int offset = 0; offset < size; offset += piece) {
        const int count = std::min(piece, size - offset);
        rc = sqlite3_blob_read(blob.get(), audio.data() + offset, count, offset);
        if (rc != SQLITE_OK)
            db.fail(rc, QStringLiteral("reading the audio of row %1 of %2").arg(rowid).arg(table));
        if (hash)
            hash->add(QByteArrayView(audio.constData() + offset, count));
    }
    return audio;
}

} // namespace

AttachmentReader::AttachmentReader(ArchivePaths paths, DatabaseKey key, QString connectionName,
                                   int openArchives)
    : m_paths(std::move(paths)), m_key(std::move(key)), m_connectionName(std::move(connectionName)),
      m_limit(std::max(1, openArchives))
{}

AttachmentReader::~AttachmentReader() = default;

std::optional<QByteArray> AttachmentReader::read(const QString& IDr, const QString& IDm,
                                                 AudioHashes* hashes)
{
    if (IDr.isEmpty())
        return std::nullopt;
    const auto archive = AttachmentStore::locate(m_paths, IDr, IDm);
    if (!archive)
        return std::nullopt;
    try {
        OpenArchive* open = connectionFor(archive->file, archive->table);
        if (!open)
            return std::nullopt;
        Database& db = *open->connection;
        // The first row of the recording, as the attachment store reads it. The blob is
        // opened while this statement still holds its read transaction, so the row found is
        // the row read.
        // A hash stored behind the audio (a table made before the hashes) is reached only
        // through every page of the audio: it is asked for only when it is needed.
        const bool withHash = hashes && open->hashed;
        Statement find(db,
                       QStringLiteral("SELECT rowid, typeof(C1)") +
                           (withHash ? QStringLiteral(", ") + AttachmentHash::kColumn : QString()) +
                           QStringLiteral(" FROM ") + quoteIdentifier(archive->table) +
                           QStringLiteral(" WHERE C0 = ? ORDER BY rowid LIMIT 1"));
        find.bind(1, IDr);
        if (!find.step())
            return std::nullopt;
        const qint64 rowid = find.value(0).toLongLong();
        const QString type = find.value(1).toString();
        if (hashes)
            hashes->stored = withHash ? AttachmentHash::stored(find.value(2)) : std::nullopt;
        std::optional<Sha256> hash;
        if (hashes)
            hash.emplace();
        QByteArray audio;
        if (type == u"blob" || type == u"text") {
            audio = readBlob(db, archive->table, rowid, hash ? &*hash : nullptr);
        } else if (type != u"null") {
            // A number where audio belongs: its value as the attachment store gives it.
            const auto value =
                db.selectValue(QStringLiteral("SELECT C1 FROM ") + quoteIdentifier(archive->table) +
                                   QStringLiteral(" WHERE rowid = ?"),
                               {rowid});
            audio = value ? value->toByteArray() : QByteArray();
            if (hash)
                hash->add(audio);
        }
        if (hashes)
            hashes->computed = hash->hex();
        return audio;
    } catch (...) {
        closeArchive(archive->file);
        throw;
    }
}

AttachmentReader::OpenArchive* AttachmentReader::connectionFor(const QString& file,
                                                               const QString& table)
{
    const auto it = std::find_if(m_open.begin(), m_open.end(),
                                 [&](const OpenArchive& open) { return open.file == file; });
    if (it != m_open.end()) {
        std::rotate(m_open.begin(), it, it + 1);
        return &m_open.front();
    }
    if (!QFileInfo::exists(file))
        return nullptr;
    auto connection = std::make_unique<Database>(m_connectionName, m_key);
    if (!DayArchive::openForReading(*connection, file, table, Database::kLargePages))
        return nullptr;
    connection->exec(QStringLiteral("PRAGMA cache_size = -%1").arg(kCacheKiB));
    const bool hashed = AttachmentHash::hasColumn(*connection, table);
    if (int(m_open.size()) >= m_limit)
        m_open.pop_back();
    m_open.insert(m_open.begin(), OpenArchive{file, std::move(connection), hashed});
    return &m_open.front();
}

void AttachmentReader::closeArchive(const QString& file)
{
    std::erase_if(m_open, [&](const OpenArchive& open) { return open.file == file; });
}
