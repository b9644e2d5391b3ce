#include "shared/atomicfile.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {

namespace {

constexpr int kNameAttempts = 100;
// The longest file name (NAME_MAX of the usual file systems) and what the temporary name adds.
constexpr qsizetype kMaxNameBytes = 255;
constexpr qsizetype kSuffixBytes = 13;

} // namespace

void syncFolder(const QString& path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
        qWarning("AtomicFile::write: cannot synchronise the folder of %s: %s", qPrintable(path),
                 std::strerror(errno));
    if (fd >= 0)
        ::close(fd);
}

namespace {

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// A temporary file beside the target that did not exist before, owner-only, or with the
// target's permissions when the target exists; -1 with errno set when none can be made.
int createTemporary(const QString& path, QByteArray& name)
{
    struct stat target = {};
    const QByteArray encoded = QFile::encodeName(path);
    const bool haveTarget = ::stat(encoded.constData(), &target) == 0;
    // The temporary file is the target's name + ".tmp-" + 8 hex digits, unless that name would
    // be longer than a file name may be: then a short ".tmp-" + 8 hex digits in the same
    // folder (renamed over the target, it must stay on its file system).
    const qsizetype slash = encoded.lastIndexOf('/');
    const QByteArray folder = encoded.left(slash + 1);
    const bool shortName = encoded.size() - folder.size() + kSuffixBytes > kMaxNameBytes;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        name =
            (shortName ? folder : encoded) + ".tmp-" +
            QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, '0');
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd >= 0 && haveTarget)
            ::fchmod(fd, target.st_mode & 07777);
        return fd;
    }
    errno = EEXIST;
    return -1;
}

ssize_t realWrite(int fd, const void* data, size_t size)
{
    return ::write(fd, data, size);
}

int realFsync(int fd)
{
    return ::fsync(fd);
}

int realClose(int fd)
{
    return ::close(fd);
}

} // namespace

const SystemCalls& systemCalls()
{
    static const SystemCalls calls = {&realWrite, &realFsync, &realClose};
    return calls;
}

bool write(const QString& path, QByteArrayView bytes, QString* error)
{
    return write(path, bytes, error, systemCalls());
}

bool write(const QString& path, QByteArrayView bytes, QString* error, const SystemCalls& calls)
{
    QByteArray temporary;
    const int fd = createTemporary(path, temporary);
    if (fd < 0)
        return fail(error, QStringLiteral("cannot create a temporary file beside %1: %2")
                               .arg(path, systemError(errno)));

    // Each step is checked before the next: a write that the file system accepted may still
    // fail when the data reaches the disk (a full disk shows at the flush), and only a file
    // whose every byte is on disk may take the target's name.
    QString step;
    int code = writeAll(fd, bytes, calls);
    if (code != 0)
        step = QStringLiteral("writing");
    if (code == 0 && calls.fsync(fd) != 0) {
        code = errno;
        step = QStringLiteral("flushing to disk");
    }
    if (calls.close(fd) != 0 && code == 0) {
        code = errno;
        step = QStringLiteral("closing");
    }
    if (code == 0 && ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        code = errno;
        step = QStringLiteral("renaming over the target");
    }
    if (code != 0) {
        ::unlink(temporary.constData());
        return fail(
            error,
            QStringLiteral("cannot write %1: %2 failed: %3").arg(path, step, systemError(code)));
    }
    syncFolder(path);
    return true;
}

bool copy(const QString& from, const QString& to, QString* error)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return fail(error, source.errorString());
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return fail(error, QStringLiteral("cannot read %1: %2").arg(from, source.errorString()));
    return write(to, bytes, error);
}

int writeAll(int fd, QByteArrayView bytes, const SystemCalls& calls)
{
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = calls.write(fd, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOSPC;
        data += n;
        left -= n;
    }
    return 0;
}

} // namespace AtomicFile
