#pragma once

#include "recorder/archive/archivepaths.h"
#include "recorder/archive/dayarchive.h"
#include "shared/database.h"
#include "shared/formatdt.h"
#include "tests/support/testprogramfolder.h"

#include <QByteArray>
#include <QString>
#include <vector>

// A recording of a line as the archive of a program folder holds it: its row in "Records"
// and its audio from the day's attachment archive.
struct StoredRecording
{
    QString date;
    QString time;
    QString kind;
    QString duration;
    QByteArray audio;
};

// The stored recordings of line `lineId`, in the order of their start; none when the main
// database cannot be read (yet).
inline std::vector<StoredRecording> storedRecordings(const TestProgramFolder& folder,
                                                     const QString& lineId)
{
    std::vector<StoredRecording> out;
    try {
        Database main(QStringLiteral("check"), TestProgramFolder::key());
        main.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
        const ArchivePaths paths(folder.path() + QStringLiteral("Records/"));
        for (const auto& row : main.select(QStringLiteral("SELECT C1, C2, C7, C9, C10 FROM Records "
                                                          "WHERE C12 = ? ORDER BY C1, C2"),
                                           {lineId})) {
            StoredRecording r{
                row[0].toString(), row[1].toString(), row[4].toString(), row[2].toString(), {}};
            const auto file = paths.attachmentArchive(*FormatDT::parseDate(r.date), lineId);
            Database archive(QStringLiteral("check"), TestProgramFolder::key());
            if (DayArchive::openForReading(archive, file.file, file.table))
                r.audio = archive
                              .selectValue(QStringLiteral("SELECT C1 FROM ") + file.table +
                                               QStringLiteral(" WHERE C0 = ?"),
                                           {row[3]})
                              .value_or(QVariant())
                              .toByteArray();
            out.push_back(r);
        }
    } catch (const DatabaseError&) {
    }
    return out;
}
