#pragma once

#include <QByteArrayView>
#include <QString>
#include <sys/types.h>

// Whole-file writes that a crash, a power cut or a full disk never leaves half done: the bytes
// go to a temporary file beside the target, every write, the flush to disk (fsync) and the
// closing are checked, and only then is the temporary file renamed over the target; the folder
// is then synchronised so that the rename itself is durable. When any step fails, the
// temporary file is removed and the target stays exactly as it was.
namespace AtomicFile {

// The system calls a write goes through. Tests replace one of them to make a step fail
// (a flush that reports ENOSPC, a close that reports EIO) on any file system.
struct SystemCalls
{
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*fsync)(int fd);
    int (*close)(int fd);
};

// The real calls.
const SystemCalls& systemCalls();

// False, with the reason in `error`, when the file could not be written; the target is then
// as it was and no temporary file is left.
bool write(const QString& path, QByteArrayView bytes, QString* error = nullptr);
bool write(const QString& path, QByteArrayView bytes, QString* error, const SystemCalls& calls);
// Copies `from` over `to` the same way.
bool copy(const QString& from, const QString& to, QString* error = nullptr);

// Synchronises the folder holding `path`, so that a file created or renamed there survives a
// power cut. Only durability is at stake once the file is in place, so a failure is a warning.
void syncFolder(const QString& path);

// Writes all of `bytes` to `fd`, going on after interruptions and short writes: 0, or the
// errno of the failure (ENOSPC when the system wrote nothing). For writers that do the other
// steps themselves.
int writeAll(int fd, QByteArrayView bytes, const SystemCalls& calls = systemCalls());

} // namespace AtomicFile
