#include "recorder/archive/handofffile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

HandOffFile::Kind kindOf(mode_t mode)
{
    if (S_ISLNK(mode))
        return HandOffFile::Kind::Link;
    if (S_ISDIR(mode))
        return HandOffFile::Kind::Folder;
    return HandOffFile::Kind::Other;
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

HandOffFile HandOffFile::read(const QString& path, qint64 maxBytes)
{
    HandOffFile file;
    const QByteArray name = QFile::encodeName(path);
    // O_NOFOLLOW: a link is refused, not followed to a file outside the drop folder.
    // O_NONBLOCK: opening a FIFO returns at once instead of waiting for a writer.
    const int fd =
        ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        struct stat st = {};
        if (code == ENOENT) {
            file.state = State::Missing;
        } else if (::lstat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
            // ELOOP for a link, ENXIO for a socket; whatever it is, it is no file of ours.
            file.state = State::NotAFile;
            file.kind = kindOf(st.st_mode);
        } else {
            file.state = State::CannotRead;
            file.what = systemError(code);
        }
        return file;
    }
    // What was opened is what is checked: the name may have been swapped since.
    struct stat st = {};
    if (::fstat(fd, &st) != 0) {
        file.state = State::CannotRead;
        file.what = systemError(errno);
    } else if (!S_ISREG(st.st_mode)) {
        file.state = State::NotAFile;
        file.kind = kindOf(st.st_mode);
    } else if (st.st_size > maxBytes) {
        file.state = State::TooLarge;
    } else {
        file.bytes.resize(qsizetype(st.st_size));
        qsizetype got = 0;
        while (got < file.bytes.size()) {
            const ssize_t n = ::read(fd, file.bytes.data() + got, size_t(file.bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                file.state = State::CannotRead;
                file.what = systemError(errno);
                break;
            }
            if (n == 0)
                break; // the file was cut short while it was read: what is there
            got += n;
        }
        file.bytes.truncate(got);
        if (file.what.isEmpty()) {
            // A file still being written is tried again later, never judged on a part of it.
            char probe = 0;
            if (::read(fd, &probe, 1) == 1) {
                file.state = State::CannotRead;
                file.what = QStringLiteral("it grew while it was read");
            } else {
                file.state = State::Read;
            }
        }
    }
    ::close(fd);
    if (file.state != State::Read)
        file.bytes.clear();
    return file;
}

bool HandOffFile::exists(const QString& path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}
