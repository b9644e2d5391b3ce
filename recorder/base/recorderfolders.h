#pragma once

#include <QString>

// The recorder's folders, each ending with "/": the program folder (where the running program
// lies) and below it "Data/" (must exist, holds the main database), "Records/", "Messages/"
// and "Temp/".
struct RecorderFolders
{
    QString ProgramFolder;
    QString DataFolder;
    QString RecordsFolder;
    QString MessagesFolder;
    QString TempFolder;

    static RecorderFolders compute(const QString& programFolder);
    // Creates Records/, Messages/ and Temp/ when missing; failures are passed over (the
    // parts that write there report their own errors).
    void createMissing() const;
    // Makes "Data/", "Records/", "Messages/" and "Temp/" and everything below them owner-only
    // (files and folders made by an earlier version, or by hand, with group or other bits);
    // returns how many entries were changed. Links are neither followed nor changed.
    int restrictToOwner() const;
    // Empty when the recorder can write where it must: the program folder and those of
    // "Data/", "Records/", "Messages/" and "Temp/" that are there (nothing is created; a missing
    // "Data/" is the main database's to report). Otherwise which folder cannot be written, and
    // why. Each folder is tried by creating, writing and removing a file in it.
    QString writeProblem() const;
};
