#include "recorder/archive/attachmentstore.h"

#include "recorder/archive/attachmentreadahead.h"
#include "recorder/archive/databaserepair.h"
#include "recorder/archive/dayarchive.h"
#include "shared/atomicfile.h"
#include "shared/clock.h"
#include "shared/database.h"
#include "shared/formatdt.h"

#include <QDir>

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
                                 const Clock& clock, DatabaseRepair& repair)
    : m_log2(log2), m_paths(paths), m_tempFolder(std::move(tempFolder)), m_clock(clock),
      m_repair(repair)
{}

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

std::optional<QByteArray> AttachmentStore::readAudio(const QString& IDr, const QString& IDm)
{
    if (IDr.isEmpty())
        return std::nullopt;
    const auto archive = locate(m_paths, IDr, IDm);
    if (!archive)
        return std::nullopt;
    const CloseWhenDone closing(m_log2);
    std::optional<QByteArray> audio;
    try {
        m_repair.run(m_log2, [&] {
            audio.reset();
            if (!DayArchive::openForReading(m_log2, archive->file, archive->table,
                                            Database::kLargePages))
                return;
            const auto rows =
                m_log2.select(QStringLiteral("SELECT C1 FROM ") + quoteIdentifier(archive->table) +
                                  QStringLiteral(" WHERE C0 = ? ORDER BY rowid "
                                                 "LIMIT 1"),
                              {IDr});
            if (!rows.empty())
                audio = rows.front().value(0).toByteArray();
        });
    } catch (const std::exception& e) {
        qWarning("reading a recording's audio: %s", e.what());
        return std::nullopt;
    }
    return audio;
}

QString AttachmentStore::get_file(const QString& IDr, const QString& IDm)
{
    const auto audio = readAudio(IDr, IDm);
    if (!audio)
        return {};
    const QString path = m_tempFolder + QStringLiteral("Temp_") +
                         QString::number(m_clock.monotonicMs()) + QStringLiteral(".wav");
    QDir().mkpath(m_tempFolder);
    if (!AtomicFile::write(path, *audio))
        return {};
    return path;
}

bool AttachmentStore::save_file(const QString& IDr, const QString& IDm, const QString& fis)
{
    const auto audio = readAudio(IDr, IDm);
    if (!audio)
        return false;
    return writeAudio(*audio, fis);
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
