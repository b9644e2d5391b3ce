#include "recorder/archive/attachmentverify.h"

#include "recorder/archive/attachmenthash.h"
#include "shared/database.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <map>
#include <optional>
#include <vector>

namespace AttachmentVerify {

namespace {

const QString kLineFolderPrefix = QStringLiteral("RECBox_");

// The attachment archives of one day: "RECBox_<line>/Msg_<yyyyMMdd>.dbe" in its day folder,
// with the line each belongs to.
std::vector<std::pair<QString, QString>> archivesOf(const ArchivePaths& paths, const QDate& day,
                                                    QString* table)
{
    const QString dayFolder = QFileInfo(paths.callArchive(day).file).absolutePath() + u'/';
    const QString stamp = day.toString(QStringLiteral("yyyyMMdd"));
    *table = QStringLiteral("Msg_") + stamp;
    std::vector<std::pair<QString, QString>> files;
    for (const QString& line : QDir(dayFolder).entryList(
             {kLineFolderPrefix + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString file = dayFolder + line + u'/' + *table + QStringLiteral(".dbe");
        if (QFileInfo(file).isFile())
            files.emplace_back(file, line.mid(kLineFolderPrefix.size()));
    }
    return files;
}

// The recordings of the day that its call archive gives to each line (C12), by line. Empty when
// the call archive is missing or cannot be read: then only the attachment rows are judged.
std::map<QString, QSet<QString>> recordingsOfLines(const ArchivePaths& paths,
                                                   const DatabaseKey& key, const QDate& day)
{
    std::map<QString, QSet<QString>> byLine;
    const auto archive = paths.callArchive(day);
    if (!QFileInfo(archive.file).isFile())
        return byLine;
    try {
        Database db(QStringLiteral("CalvetraVerifyCalls"), key);
        db.open(archive.file, Database::OpenMode::ReadOnly);
        db.exec(QStringLiteral("PRAGMA query_only = ON"));
        if (!db.tableExists(archive.table))
            return byLine;
        // The audio of a recording is in the archive of the day its id begins with; a call
        // row of this day may carry the recording of the next one.
        Statement rows(db, QStringLiteral("SELECT C12, C9 FROM ") + quoteIdentifier(archive.table) +
                               QStringLiteral(" WHERE substr(C9, 1, 8) = ?"));
        rows.bind(1, day.toString(QStringLiteral("yyyyMMdd")));
        while (rows.step())
            byLine[rows.value(0).toString()].insert(rows.value(1).toString());
    } catch (const std::exception& e) {
        qWarning("verify: the call archive %s cannot be read in full, so only the attachment "
                 "rows of the day are judged: %s",
                 qPrintable(archive.file), e.what());
    }
    return byLine;
}

void verifyArchive(const QString& file, const QString& table, const DatabaseKey& key,
                   const QDate& day, QSet<QString>& readable, Summary& summary,
                   const std::function<void(const Finding&)>& report)
{
    Database db(QStringLiteral("CalvetraVerify"), key);
    db.open(file, Database::OpenMode::ReadOnly, Database::Sharing::Shared, Database::kLargePages);
    db.exec(QStringLiteral("PRAGMA query_only = ON"));
    if (!db.tableExists(table))
        return;
    const bool hashed = AttachmentHash::hasColumn(db, table);
    const QString from = QStringLiteral(" FROM ") + quoteIdentifier(table);
    // Rows are stored with growing rowids; each is read on its own, so that damage in one
    // row's pages (its audio, most of the time) leaves the others to be checked.
    const qint64 lastRowid =
        db.selectValue(QStringLiteral("SELECT ifnull(max(rowid), 0)") + from)->toLongLong();
    Statement row(db, QStringLiteral("SELECT C0, C1") +
                          (hashed ? QStringLiteral(", ") + AttachmentHash::kColumn : QString()) +
                          from + QStringLiteral(" WHERE rowid = ?"));
    Statement idOnly(db, QStringLiteral("SELECT C0") + from + QStringLiteral(" WHERE rowid = ?"));
    for (qint64 rowid = 1; rowid <= lastRowid; ++rowid) {
        QString id;
        try {
            row.reset();
            row.bind(1, rowid);
            if (!row.step())
                continue;
            id = row.value(0).toString();
            const QByteArray audio = row.value(1).toByteArray();
            const auto stored = hashed ? AttachmentHash::stored(row.value(2)) : std::nullopt;
            readable.insert(id);
            if (!stored) {
                ++summary.withoutHash;
                continue;
            }
            ++summary.checked;
            const QString computed = AttachmentHash::of(audio);
            if (computed == *stored)
                continue;
            ++summary.mismatched;
            report({Finding::Kind::Mismatch, day, file, id, *stored, computed, {}});
        } catch (const DatabaseError& e) {
            row.reset();
            // The row's start (with its id) may still be readable when its audio is not.
            std::optional<QString> named;
            try {
                idOnly.reset();
                idOnly.bind(1, rowid);
                if (idOnly.step())
                    named = idOnly.value(0).toString();
            } catch (const DatabaseError&) {
            }
            idOnly.reset();
            if (!named) {
                ++summary.unnamedRows;
                continue;
            }
            // Named here, it is not named again from the call archive.
            readable.insert(*named);
            ++summary.unreadableRecordings;
            report(
                {Finding::Kind::RecordingUnreadable,
                 day,
                 file,
                 *named,
                 {},
                 {},
                 QStringLiteral("its audio cannot be read: ") + QString::fromLocal8Bit(e.what())});
        }
    }
}

} // namespace

Summary verify(const ArchivePaths& paths, const DatabaseKey& key, const QDate& from,
               const QDate& to, const std::function<void(const Finding&)>& report)
{
    Summary summary;
    for (QDate day = from; day.isValid() && day <= to; day = day.addDays(1)) {
        ++summary.days;
        QString table;
        std::map<QString, QSet<QString>> expected = recordingsOfLines(paths, key, day);
        std::map<QString, QString> archiveOfLine;
        for (const auto& [file, line] : archivesOf(paths, day, &table)) {
            ++summary.archives;
            archiveOfLine[line] = file;
            QSet<QString>& readable = expected[line];
            QSet<QString> seen;
            try {
                verifyArchive(file, table, key, day, seen, summary, report);
            } catch (const std::exception& e) {
                ++summary.unreadable;
                report({Finding::Kind::Unreadable,
                        day,
                        file,
                        {},
                        {},
                        {},
                        QString::fromLocal8Bit(e.what())});
            }
            readable -= seen;
        }
        // What is left are recordings the call archive names and no archive holds readably.
        for (const auto& [line, missing] : expected) {
            QStringList ids(missing.begin(), missing.end());
            ids.sort();
            const auto archive = archiveOfLine.find(line);
            const QString file = archive != archiveOfLine.end()
                                     ? archive->second
                                     : paths.attachmentArchive(day, line).file;
            for (const QString& id : ids) {
                ++summary.unreadableRecordings;
                report({Finding::Kind::RecordingUnreadable,
                        day,
                        file,
                        id,
                        {},
                        {},
                        archive != archiveOfLine.end()
                            ? QStringLiteral("the day's call archive names it; its archive holds "
                                             "no readable row of it")
                            : QStringLiteral("the day's call archive names it; there is no "
                                             "archive of its line")});
            }
        }
    }
    return summary;
}

} // namespace AttachmentVerify
