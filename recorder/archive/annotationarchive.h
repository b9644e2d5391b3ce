#pragma once

#include "recorder/archive/archivepaths.h"
#include "shared/database.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <map>
#include <optional>
#include <vector>

struct CallRecordRow;

// An operator's note on a call-list row: the text, who wrote it and when.
struct CallNote
{
    QString text;
    QString author;
    QDateTime written;

    bool operator==(const CallNote&) const = default;
};

// An evidence hold ("Probă") on a row: who set it and when. A day with a held row is never
// removed by the retention.
struct EvidenceHold
{
    QString setBy;
    QDateTime since;

    bool operator==(const EvidenceHold&) const = default;
};

// What is noted on one row.
struct RowAnnotations
{
    std::optional<CallNote> note;
    std::optional<EvidenceHold> hold;

    bool empty() const { return !note && !hold; }
    bool operator==(const RowAnnotations&) const = default;
};

// The notes and evidence holds of the call records, kept apart from the records themselves so
// that the call-record columns and the day archives stay as they are: one file per day beside
// the day's call archive, encrypted with the same key,
//   Records/Year_2024/March/Day_14/Notes_20240314.dbe
// with the tables "Notes" (CNP, C1 text, C2 author, C3 written) and "Holds" (CNP, C1 set by,
// C2 since). A row is known by its record id (CNP) in the day of its date (C1). The file is
// created with the first note or hold of its day; a day without one has no file. The
// retention removes it with its day folder, which it never does while a hold is in it.
class AnnotationArchive
{
public:
    static inline const QString kNotesTable = QStringLiteral("Notes");
    static inline const QString kHoldsTable = QStringLiteral("Holds");
    // A note longer than this is refused rather than cut.
    static constexpr int kMaxNoteChars = 4000;

    enum class DayHold
    {
        None,
        Held,
        // The day's file exists but cannot be read: it may hold a hold.
        Unreadable,
    };

    AnnotationArchive(const ArchivePaths& paths, const DatabaseKey& key);

    // The day a row's annotations are kept under: its date, else the date its record id
    // begins with; invalid when neither reads.
    static QDate dayOf(const CallRecordRow& row);
    // Every day folder that may hold a part of the row, and so keeps a hold of it: the day of
    // its date, the day its record id was made (a call row stays in the day archive it was
    // stored in when a recording moves its date) and the day of its recording's audio (the
    // first eight digits of C9). dayOf(row) comes first.
    static std::vector<QDate> holdDaysOf(const CallRecordRow& row);
    // The file of a day's annotations.
    QString fileOf(const QDate& day) const;
    // The annotation file that lies beside a day call archive ("Rec_yyyyMMdd.dbe").
    static QString fileBeside(const ArchivePaths::ArchiveFile& callArchive);

    // Writes `note` for the row `cnp` of `day`; a note with an empty text removes it. Throws a
    // DatabaseError when the file cannot be written.
    void writeNote(const QDate& day, const QString& cnp, const CallNote& note);
    void setHold(const QDate& day, const QString& cnp, const EvidenceHold& hold);
    void liftHold(const QDate& day, const QString& cnp);

    // Every row of `day` with a note or a hold, by record id; empty without a file. Throws a
    // DatabaseError when the file cannot be read.
    std::map<QString, RowAnnotations> ofDay(const QDate& day);
    // Whether a row of `day` is held. Never throws.
    DayHold dayHold(const QDate& day);

private:
    // Opens the day's file for writing, with both tables.
    void openForWriting(const QDate& day);

    ArchivePaths m_paths;
    Database m_db;
};
