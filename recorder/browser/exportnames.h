#pragma once

#include "recorder/archive/callrecordrow.h"

#include <QSet>
#include <QString>

// The names under which recordings leave the archive as WAV files.
namespace ExportNames {

// The longest file name, in UTF-8 bytes and without the ".wav" added by the attachment store
// or a "_2" suffix, that an export writes; a longer one is cut (at a character boundary), so
// that a long call-type text never makes a name the file system refuses.
constexpr int kMaxNameBytes = 200;

// `s` with every character removed except the digits "0" to "9" and "_".
QString Verificanume(const QString& s);

// The call-type text (C8, as the call-accounting server sent it) cleaned for a file name:
// digits, "_" and letters kept, everything else removed, so that no "/", ".." or other
// separator can lead the file out of the chosen folder.
QString cleanCallType(const QString& c8);

// The export name of a row, without extension: Verificanume of date, "_", time, "_", C3, "_",
// C4, "_", C5 (date "yyyy-MM-dd" and time "hh:mm:ss"), then "_" and the cleaned C8. Never
// empty, never a name with a folder in it.
QString exportFileName(const CallRecordRow& row);

// The file written for a name chosen in the save dialog: the chosen path as it is when it ends
// in ".wav" in any letter case (the file the dialog asked about), otherwise with ".wav" added.
QString saveTarget(const QString& chosen);

} // namespace ExportNames

// The names already written in one export. A row whose name was written before gets the first
// free name of name + "_2", name + "_3" ..., so that two rows never overwrite each other's file.
class ExportNameSet
{
public:
    // `name` when it was not written yet in this export, otherwise the first free suffixed name.
    QString unique(const QString& name) const;
    // Marks `name` as written.
    void add(const QString& name) { m_written.insert(name); }
    void clear() { m_written.clear(); }

private:
    QSet<QString> m_written;
};
