#pragma once

#include <QDate>
#include <QString>

// Where the day archives of a date lie below the records folder:
//   Records/Year_2024/March/Day_14/Rec_20240314.dbe          (table "Rec_20240314")
//   Records/Year_2024/March/Day_14/RECBox_<line>/Msg_20240314.dbe (table "Msg_20240314")
// Month folders use the recorder's own month names ("Octomber", "Noiember").
class ArchivePaths
{
public:
    struct ArchiveFile
    {
        QString file;
        QString table;
    };

    // recordsFolder ends with "/".
    explicit ArchivePaths(QString recordsFolder) : m_recordsFolder(std::move(recordsFolder)) {}

    static QString monthName(int month);

    // `s` is a date in the text form "yyyy-MM-dd"; an unreadable text gives an empty path.
    QString dirrecord(const QString& s) const;
    QString dirrecordfile(const QString& s, const QString& m) const;

    ArchiveFile callArchive(const QDate& date) const;
    ArchiveFile attachmentArchive(const QDate& date, const QString& line) const;

    const QString& recordsFolder() const { return m_recordsFolder; }

    // The text with path separators replaced, so that it names one folder.
    static QString safeFolderPart(const QString& name);

private:
    QString dayFolder(const QDate& date) const;

    QString m_recordsFolder;
};
