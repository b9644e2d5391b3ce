#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

// The "SHA256SUMS" file that saving and exporting write beside the WAV files, in the format of
// `sha256sum` (and so checked with `sha256sum -c SHA256SUMS` in that folder): one line per
// file, its SHA-256 in lowercase hexadecimal, two spaces, its name. A name with a backslash or
// a line break is written escaped as `sha256sum` escapes it (the line starts with "\", the
// name has "\\" and "\n").
namespace ChecksumFile {

inline const QString kFileName = QStringLiteral("SHA256SUMS");
// A file larger than this is not one the recorder wrote: it is left as it is.
inline constexpr qint64 kMaxBytes = 64 * 1024 * 1024;

// A file's line, ended by "\n".
QByteArray line(const QString& sha256, const QString& fileName);
// The file name of a line in that format; nullopt for a line of another form.
std::optional<QString> nameOf(const QByteArray& line);

// Adds `entries` (SHA-256, file name without folder) to the SHA256SUMS file of `folder`: a
// name already listed gets its line replaced where it stands, every other line stays as it is,
// new names follow in the order given. The file is written whole and renamed into place. False,
// with the reason in `error` and the file as it was, when it cannot be read or written.
bool update(const QString& folder, const std::vector<std::pair<QString, QString>>& entries,
            QString* error = nullptr);

} // namespace ChecksumFile
