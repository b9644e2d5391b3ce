#pragma once

#include <QByteArrayView>
#include <QString>

// Whole-file writes that a crash or power cut never leaves half done: the bytes go to a
// temporary file beside the target, are flushed to disk, and the temporary file is renamed
// over the target; the folder is then synchronised so that the rename itself is durable.
namespace AtomicFile {

// False, with the reason in `error`, when the file could not be written; the target is then
// as it was.
bool write(const QString& path, QByteArrayView bytes, QString* error = nullptr);
// Copies `from` over `to` the same way.
bool copy(const QString& from, const QString& to, QString* error = nullptr);

} // namespace AtomicFile
