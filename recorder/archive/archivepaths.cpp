#include "recorder/archive/archivepaths.h"

#include "shared/formatdt.h"

#include <array>

QString ArchivePaths::monthName(int month)
{
    static const std::array<const char*, 12> names = {
        "January", "February", "March",     "April",    "May",      "June",
        "July",    "August",   "September", "Octomber", "Noiember", "December"};
    if (month < 1 || month > 12)
        return {};
    return QString::fromLatin1(names[static_cast<size_t>(month - 1)]);
}

QString ArchivePaths::dayFolder(const QDate& date) const
{
    return m_recordsFolder + QStringLiteral("Year_") + QString::number(date.year()) + u'/' +
           monthName(date.month()) + QStringLiteral("/Day_") +
           QStringLiteral("%1").arg(date.day(), 2, 10, QChar(u'0')) + u'/';
}

QString ArchivePaths::dirrecord(const QString& s) const
{
    const auto date = FormatDT::parseDate(s);
    return date ? dayFolder(*date) : QString();
}

QString ArchivePaths::dirrecordfile(const QString& s, const QString& m) const
{
    const QString day = dirrecord(s);
    return day.isEmpty() ? QString() : day + QStringLiteral("RECBox_") + safeFolderPart(m) + u'/';
}

QString ArchivePaths::safeFolderPart(const QString& name)
{
    // A line identifier is a setting; it names one folder and never reaches outside it.
    QString part = name;
    part.replace(u'/', u'_').replace(u'\\', u'_').replace(QChar(u'\0'), u'_');
    return part;
}

ArchivePaths::ArchiveFile ArchivePaths::callArchive(const QDate& date) const
{
    const QString table = QStringLiteral("Rec_") + FormatDT::compactDate(date);
    return {dayFolder(date) + table + QStringLiteral(".dbe"), table};
}

ArchivePaths::ArchiveFile ArchivePaths::attachmentArchive(const QDate& date,
                                                          const QString& line) const
{
    const QString table = QStringLiteral("Msg_") + FormatDT::compactDate(date);
    return {dirrecordfile(FormatDT::date(date), line) + table + QStringLiteral(".dbe"), table};
}
