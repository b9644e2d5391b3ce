#include "recorder/archive/annotationarchive.h"

#include "recorder/archive/callrecordrow.h"
#include "recorder/archive/dayarchive.h"
#include "shared/formatdt.h"
#include "shared/tablelayout.h"

#include <QFileInfo>
#include <algorithm>
#include <exception>

namespace {

const TableLayout& notesLayout()
{
    static const TableLayout kLayout = {
        {QStringLiteral("CNP"), FieldType::WideText, 25, QString()},
        {QStringLiteral("C1"), FieldType::Memo, 0, QStringLiteral("Notă")},
        {QStringLiteral("C2"), FieldType::WideText, 50, QStringLiteral("Utilizator")},
        {QStringLiteral("C3"), FieldType::DateTime, 0, QStringLiteral("Scrisă")},
    };
    return kLayout;
}

const TableLayout& holdsLayout()
{
    static const TableLayout kLayout = {
        {QStringLiteral("CNP"), FieldType::WideText, 25, QString()},
        {QStringLiteral("C1"), FieldType::WideText, 50, QStringLiteral("Utilizator")},
        {QStringLiteral("C2"), FieldType::DateTime, 0, QStringLiteral("De la")},
    };
    return kLayout;
}

QDateTime readTime(const QVariant& value)
{
    return FormatDT::parseDateTime(value.toString()).value_or(QDateTime());
}

} // namespace

AnnotationArchive::AnnotationArchive(const ArchivePaths& paths, const DatabaseKey& key)
    : m_paths(paths), m_db(QStringLiteral("CalvetraNotes"), key)
{}

QDate AnnotationArchive::dayOf(const CallRecordRow& row)
{
    if (row.c1.isValid())
        return row.c1;
    return QDate::fromString(row.cnp.left(8), QStringLiteral("yyyyMMdd"));
}

std::vector<QDate> AnnotationArchive::holdDaysOf(const CallRecordRow& row)
{
    std::vector<QDate> days;
    const auto add = [&days](const QDate& day) {
        if (day.isValid() && std::find(days.begin(), days.end(), day) == days.end())
            days.push_back(day);
    };
    add(dayOf(row));
    add(QDate::fromString(row.cnp.left(8), QStringLiteral("yyyyMMdd")));
    add(QDate::fromString(row.c9.left(8), QStringLiteral("yyyyMMdd")));
    return days;
}

QString AnnotationArchive::fileOf(const QDate& day) const
{
    const QString folder = m_paths.dirrecord(FormatDT::date(day));
    if (folder.isEmpty())
        return {};
    return folder + QStringLiteral("Notes_") + FormatDT::compactDate(day) + QStringLiteral(".dbe");
}

QString AnnotationArchive::fileBeside(const ArchivePaths::ArchiveFile& callArchive)
{
    // "Rec_yyyyMMdd" names the day.
    return QFileInfo(callArchive.file).absolutePath() + QStringLiteral("/Notes_") +
           callArchive.table.mid(4) + QStringLiteral(".dbe");
}

void AnnotationArchive::openForWriting(const QDate& day)
{
    const QString file = fileOf(day);
    if (file.isEmpty())
        throw DatabaseError("no day for the annotation", 0);
    DayArchive::openForWriting(m_db, file, kHoldsTable, holdsLayout());
    m_db.ensureTable(kNotesTable, notesLayout());
}

void AnnotationArchive::writeNote(const QDate& day, const QString& cnp, const CallNote& note)
{
    openForWriting(day);
    try {
        if (note.text.isEmpty()) {
            m_db.exec(QStringLiteral("DELETE FROM ") + quoteIdentifier(kNotesTable) +
                          QStringLiteral(" WHERE CNP = ?"),
                      {cnp});
        } else {
            DayArchive::replaceRow(m_db, kNotesTable, QStringLiteral("CNP"), cnp,
                                   {QStringLiteral("CNP"), QStringLiteral("C1"),
                                    QStringLiteral("C2"), QStringLiteral("C3")},
                                   {cnp, note.text, note.author, FormatDT::dateTime(note.written)});
        }
    } catch (...) {
        m_db.close();
        throw;
    }
    m_db.close();
}

void AnnotationArchive::setHold(const QDate& day, const QString& cnp, const EvidenceHold& hold)
{
    openForWriting(day);
    try {
        DayArchive::replaceRow(m_db, kHoldsTable, QStringLiteral("CNP"), cnp,
                               {QStringLiteral("CNP"), QStringLiteral("C1"), QStringLiteral("C2")},
                               {cnp, hold.setBy, FormatDT::dateTime(hold.since)});
    } catch (...) {
        m_db.close();
        throw;
    }
    m_db.close();
}

void AnnotationArchive::liftHold(const QDate& day, const QString& cnp)
{
    if (!QFileInfo::exists(fileOf(day)))
        return;
    openForWriting(day);
    try {
        m_db.exec(QStringLiteral("DELETE FROM ") + quoteIdentifier(kHoldsTable) +
                      QStringLiteral(" WHERE CNP = ?"),
                  {cnp});
    } catch (...) {
        m_db.close();
        throw;
    }
    m_db.close();
}

std::map<QString, RowAnnotations> AnnotationArchive::ofDay(const QDate& day)
{
    std::map<QString, RowAnnotations> result;
    const QString file = fileOf(day);
    if (file.isEmpty() || !QFileInfo::exists(file))
        return result;
    try {
        m_db.open(file, Database::OpenMode::ExistingOnly);
        if (m_db.tableExists(kNotesTable)) {
            for (const QVariantList& r : m_db.select(
                     QStringLiteral("SELECT CNP, C1, C2, C3 FROM ") + quoteIdentifier(kNotesTable)))
                result[r.value(0).toString()].note =
                    CallNote{r.value(1).toString(), r.value(2).toString(), readTime(r.value(3))};
        }
        if (m_db.tableExists(kHoldsTable)) {
            for (const QVariantList& r : m_db.select(QStringLiteral("SELECT CNP, C1, C2 FROM ") +
                                                     quoteIdentifier(kHoldsTable)))
                result[r.value(0).toString()].hold =
                    EvidenceHold{r.value(1).toString(), readTime(r.value(2))};
        }
    } catch (...) {
        m_db.close();
        throw;
    }
    m_db.close();
    return result;
}

AnnotationArchive::DayHold AnnotationArchive::dayHold(const QDate& day)
{
    const QString file = fileOf(day);
    if (file.isEmpty() || !QFileInfo::exists(file))
        return DayHold::None;
    try {
        m_db.open(file, Database::OpenMode::ExistingOnly);
        const bool held =
            m_db.tableExists(kHoldsTable) &&
            m_db.selectValue(QStringLiteral("SELECT count(*) FROM ") + quoteIdentifier(kHoldsTable))
                    .value_or(0)
                    .toLongLong() > 0;
        m_db.close();
        return held ? DayHold::Held : DayHold::None;
    } catch (const std::exception& e) {
        qWarning("annotation archive: %s cannot be read: %s", qPrintable(file), e.what());
        m_db.close();
        return DayHold::Unreadable;
    }
}
