#pragma once

#include <QByteArrayView>
#include <QString>

// A whole-file write split in two, so that the costly part can run on another thread than the
// one that decides the file's name: the bytes are first written to a new temporary file in the
// target's folder and flushed to disk (every write, the flush and the closing checked), and the
// file is later renamed to its name. The folder is synchronised once for many renames, which
// makes them durable together. A file is never seen under its name before all its bytes are
// on disk, and a failed step leaves no temporary file and the target as it was.
namespace PreparedFile {

// Writes `bytes` to a new temporary file in `folder` (ending with "/") whose name starts with
// `stem`; its full path, or empty with the reason in `error`. Without `flushed`, the file is
// not flushed to disk yet: flush() must follow before commit().
QString write(const QString& folder, const QString& stem, QByteArrayView bytes,
              QString* error = nullptr, bool flushed = true);
// Flushes a temporary file written without it to disk; false, with the file removed, when
// that fails.
bool flush(const QString& temporary, QString* error = nullptr);
// Renames the temporary file over `target` (in the same folder), giving it the permissions of
// the file it replaces; false, with the temporary file removed, when that fails.
bool commit(const QString& temporary, const QString& target, QString* error = nullptr);
// Removes a temporary file that will not be committed.
void discard(const QString& temporary);
// Makes the renames done in `folder` durable; a failure is a warning.
void syncFolder(const QString& folder);

} // namespace PreparedFile
