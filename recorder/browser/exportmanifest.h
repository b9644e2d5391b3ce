#pragma once

#include "recorder/archive/callrecordrow.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The "manifest.csv" an export writes beside its WAV files and SHA256SUMS: one record per file
// written, in RFC 4180 form (UTF-8, fields separated by commas, every record ended by CRLF, a
// field with a comma, a quote, a CR or an LF enclosed in quotes with its quotes doubled), after
// a header record with the column names of kColumns. A file exported again into the same folder
// gets its record replaced where it stands; every other record stays.
namespace ExportManifest {

inline const QString kFileName = QStringLiteral("manifest.csv");
// A file larger than this is not one the recorder wrote: it is left as it is.
inline constexpr qint64 kMaxBytes = 64 * 1024 * 1024;

// The header: file name, the call record's date, time, line (C12), extension (C3), number
// (C4), trunk (C5), call duration (C6), recording duration (C7), call type (C8), the row's
// note, the SHA-256 of the file, who exported it and when ("yyyy-MM-ddThh:mm:ss").
const QStringList& columns();

// One exported file.
struct Entry
{
    QString file; // name without folder
    CallRecordRow row;
    QString note;
    QString sha256;
    QString exportedBy;
    QDateTime exportedAt;
};

// The record of `entry`, in the order of columns().
QStringList fieldsOf(const Entry& entry);
// One record, ended by CRLF.
QByteArray record(const QStringList& fields);
// The records of `text`; nullopt when it is not RFC 4180 (a quote inside an unquoted field,
// text after a closing quote, an unclosed quote) or not UTF-8.
std::optional<std::vector<QStringList>> parse(const QByteArray& text);

// Adds `entries` to the manifest of `folder` as the header says. False, with the reason in
// `error` and the file as it was, when the file there cannot be read, is not a manifest of
// this form or cannot be written.
bool update(const QString& folder, const std::vector<Entry>& entries, QString* error = nullptr);

} // namespace ExportManifest
