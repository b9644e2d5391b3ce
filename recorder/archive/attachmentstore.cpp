#include "recorder/archive/attachmentstore.h"

#include "recorder/archive/attachmenthash.h"
#include "recorder/archive/attachmentreadahead.h"
#include "recorder/archive/databaserepair.h"
#include "recorder/archive/dayarchive.h"
#include "recorder/base/eventlog.h"
#include "recorder/base/integritytexts.h"
#include "shared/atomicfile.h"
#include "shared/clock.h"
#include "shared/database.h"
#include "shared/formatdt.h"
#include "shared/guarded.h"

#include <QDir>
#include <map>

namespace {

// Closes the reading connection when an operation ends, however it ends.
class CloseWhenDone
{
public:
    explicit CloseWhenDone(Database& connection) : m_connection(connection) {}
    ~CloseWhenDone() { m_connection.close(); }
    CloseWhenDone(const CloseWhenDone&) = delete;
    CloseWhenDone& operator=(const CloseWhenDone&) = delete;

private:
    Database& m_connection;
};

} // namespace

AttachmentStore::AttachmentStore(Database& log2, const ArchivePaths& paths, QString tempFolder,
                                 const Clock& clock, DatabaseRepair& repair, EventLog& events,
                                 const TranslationStore* translations)
    : m_log2(log2), m_paths(paths), m_tempFolder(std::move(tempFolder)), m_clock(clock),
      m_repair(repair), m_events(events), m_translations(translations)
{}

QString AttachmentStore::eventText(const char* id, const QStringList& values) const
{
    return IntegrityTexts::text(m_translations, id, values);
}

std::optional<ArchivePaths::ArchiveFile>
AttachmentStore::locate(const ArchivePaths& paths, const QString& IDr, const QString& IDm)
{
    // yyyyMMdd from the first eight characters; anything else (too short, not digits, not a
    // day of the calendar) names no archive.
    const QString day = IDr.left(8);
    if (day.size() != 8)
        return std::nullopt;
    for (const QChar c : day) {
        if (!c.isDigit() || c.unicode() > u'9')
            return std::nullopt;
    }
    const auto date = FormatDT::parseDate(day.left(4) + u'-' + day.mid(4, 2) + u'-' + day.mid(6));
    if (!date)
        return std::nullopt;
    return paths.attachmentArchive(*date, IDm);
}

std::optional<QByteArray> AttachmentStore::readAudio(const QString& IDr, const QString& IDm,
                                                     QString* sha256)
{
    if (IDr.isEmpty())
        return std::nullopt;
    const auto archive = locate(m_paths, IDr, IDm);
    if (!archive)
        return std::nullopt;
    const CloseWhenDone closing(m_log2);
    std::optional<QByteArray> audio;
    QString hash;
    bool refused = false;
    try {
        m_repair.run(m_log2, [&] {
            audio.reset();
            refused = false;
            if (!DayArchive::openForReading(m_log2, archive->file, archive->table,
                                            Database::kLargePages))
                return;
            const bool hashed = AttachmentHash::hasColumn(m_log2, archive->table);
            const auto rows = m_log2.select(
                QStringLiteral("SELECT rowid, C1") +
                    (hashed ? QStringLiteral(", ") + AttachmentHash::kColumn : QString()) +
                    QStringLiteral(" FROM ") + quoteIdentifier(archive->table) +
                    QStringLiteral(" WHERE C0 = ? ORDER BY rowid LIMIT 1"),
                {IDr});
            if (rows.empty())
                return;
            const QVariantList& row = rows.front();
            QByteArray bytes = row.value(1).toByteArray();
            hash = AttachmentHash::of(bytes);
            const auto stored = hashed ? AttachmentHash::stored(row.value(2)) : std::nullopt;
            if (stored && *stored != hash) {
                refused = true;
                return;
            }
            if (!stored) {
                // Archived before the hashes existed: from now on this audio is what it is
                // checked against.
                guarded("storing the hash of a recording read for the first time", [&] {
                    AttachmentHash::fill(m_log2, archive->table, row.value(0).toLongLong(), hash);
                });
            }
            audio = std::move(bytes);
        });
    } catch (const std::exception& e) {
        qWarning("reading a recording's audio: %s", e.what());
        return std::nullopt;
    }
    if (refused) {
        audioRefused(IDr, IDm);
        return std::nullopt;
    }
    if (audio && sha256)
        *sha256 = hash;
    return audio;
}

void AttachmentStore::storeFirstHashes(const std::vector<FirstHash>& hashes)
{
    std::map<QString, std::pair<QString, std::vector<const FirstHash*>>> byArchive;
    for (const FirstHash& hash : hashes) {
        if (const auto archive = locate(m_paths, hash.IDr, hash.IDm)) {
            auto& entry = byArchive[archive->file];
            entry.first = archive->table;
            entry.second.push_back(&hash);
        }
    }
    for (const auto& [file, entry] : byArchive) {
        const auto& [table, rows] = entry;
        const CloseWhenDone closing(m_log2);
        guarded("storing the hashes of recordings read for the first time", [&] {
            m_repair.run(m_log2, [&] {
                if (!DayArchive::openForReading(m_log2, file, table, Database::kLargePages))
                    return;
                Transaction t(m_log2);
                for (const FirstHash* hash : rows) {
                    const auto rowid = m_log2.selectValue(
                        QStringLiteral("SELECT rowid FROM ") + quoteIdentifier(table) +
                            QStringLiteral(" WHERE C0 = ? ORDER BY rowid LIMIT 1"),
                        {hash->IDr});
                    if (rowid)
                        AttachmentHash::fill(m_log2, table, rowid->toLongLong(), hash->sha256);
                }
                t.commit();
            });
        });
    }
}

void AttachmentStore::audioRefused(const QString& IDr, const QString& IDm)
{
    qWarning("recording %s of line %s does not match its stored SHA-256; refused", qPrintable(IDr),
             qPrintable(IDm));
    m_events.Evenimente(eventText(IntegrityTexts::kAudioRefused, {IDr, IDm}));
}

bool AttachmentStore::check(const QString& IDr, const QString& IDm)
{
    return readAudio(IDr, IDm, nullptr).has_value();
}

QString AttachmentStore::get_file(const QString& IDr, const QString& IDm)
{
    const auto audio = readAudio(IDr, IDm, nullptr);
    if (!audio)
        return {};
    const QString path = m_tempFolder + QStringLiteral("Temp_") +
                         QString::number(m_clock.monotonicMs()) + QStringLiteral(".wav");
    QDir().mkpath(m_tempFolder);
    if (!AtomicFile::write(path, *audio))
        return {};
    return path;
}

bool AttachmentStore::save_file(const QString& IDr, const QString& IDm, const QString& fis,
                                QString* sha256)
{
    return saveAs(IDr, IDm, fis + QStringLiteral(".wav"), sha256);
}

bool AttachmentStore::saveAs(const QString& IDr, const QString& IDm, const QString& path,
                             QString* sha256)
{
    const auto audio = readAudio(IDr, IDm, sha256);
    if (!audio)
        return false;
    // Written beside and renamed over the target: a failed write never destroys the file
    // that was there.
    QString error;
    if (AtomicFile::write(path, *audio, &error))
        return true;
    qWarning("AttachmentStore: %s", qPrintable(error));
    return false;
}

bool AttachmentStore::writeAudio(QByteArrayView audio, const QString& fis)
{
    // Written beside and renamed over the target: a failed write never destroys the file
    // that was there.
    return AtomicFile::write(fis + QStringLiteral(".wav"), audio);
}

std::unique_ptr<AttachmentReadAhead> AttachmentStore::readAhead(int workers, int limit,
                                                                const QString& writeFolder) const
{
    return std::make_unique<AttachmentReadAhead>(m_paths, m_log2.key(), workers, limit,
                                                 writeFolder);
}
