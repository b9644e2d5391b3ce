#include "recorder/archive/attachmentverify.h"

#include "recorder/archive/attachmenthash.h"
#include "shared/database.h"

#include <QDir>
#include <QFileInfo>

namespace AttachmentVerify {

namespace {

// The attachment archives of one day: "RECBox_<line>/Msg_<yyyyMMdd>.dbe" in its day folder.
QStringList archivesOf(const ArchivePaths& paths, const QDate& day, QString* table)
{
    const QString dayFolder = QFileInfo(paths.callArchive(day).file).absolutePath() + u'/';
    const QString stamp = day.toString(QStringLiteral("yyyyMMdd"));
    *table = QStringLiteral("Msg_") + stamp;
    QStringList files;
    for (const QString& line : QDir(dayFolder).entryList(
             {QStringLiteral("RECBox_*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString file = dayFolder + line + u'/' + *table + QStringLiteral(".dbe");
        if (QFileInfo(file).isFile())
            files << file;
    }
    return files;
}

void verifyArchive(const QString& file, const QString& table, const DatabaseKey& key,
                   const QDate& day, Summary& summary,
                   const std::function<void(const Finding&)>& report)
{
    Database db(QStringLiteral("CalvetraVerify"), key);
    db.open(file, Database::OpenMode::ReadOnly, Database::Sharing::Shared, Database::kLargePages);
    db.exec(QStringLiteral("PRAGMA query_only = ON"));
    if (!db.tableExists(table))
        return;
    const bool hashed = AttachmentHash::hasColumn(db, table);
    Statement rows(db, QStringLiteral("SELECT C0, C1") +
                           (hashed ? QStringLiteral(", ") + AttachmentHash::kColumn : QString()) +
                           QStringLiteral(" FROM ") + quoteIdentifier(table) +
                           QStringLiteral(" ORDER BY rowid"));
    while (rows.step()) {
        const auto stored = hashed ? AttachmentHash::stored(rows.value(2)) : std::nullopt;
        if (!stored) {
            ++summary.withoutHash;
            continue;
        }
        ++summary.checked;
        const QString computed = AttachmentHash::of(rows.value(1).toByteArray());
        if (computed == *stored)
            continue;
        ++summary.mismatched;
        report(
            {Finding::Kind::Mismatch, day, file, rows.value(0).toString(), *stored, computed, {}});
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
        for (const QString& file : archivesOf(paths, day, &table)) {
            ++summary.archives;
            try {
                verifyArchive(file, table, key, day, summary, report);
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
        }
    }
    return summary;
}

} // namespace AttachmentVerify
