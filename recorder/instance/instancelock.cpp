#include "recorder/instance/instancelock.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype kMaxHolderBytes = 4096;
constexpr int kOpenFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Opens `path` without following a link and without blocking on a FIFO; -1 with errno set
// when it fails or the file is not a regular file (errno EINVAL then).
int openRegular(const QByteArray& path, int flags, mode_t mode = 0)
{
    const int fd = ::open(path.constData(), flags | kOpenFlags, mode);
    if (fd < 0)
        return -1;
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

} // namespace

InstanceLock::InstanceLock(const QString& dataFolder)
    : m_dataFolder(dataFolder), m_path(dataFolder + kFileName)
{}

InstanceLock::~InstanceLock()
{
    // Closing the last descriptor of the open file releases the lock.
    if (m_fd >= 0)
        ::close(m_fd);
}

InstanceLock::Outcome InstanceLock::tryAcquire(QString* error)
{
    if (m_held)
        return Outcome::Held;
    const QByteArray name = QFile::encodeName(m_path);
    if (m_fd < 0) {
        m_fd = openRegular(name, O_RDWR | O_CREAT, 0600);
        m_writable = m_fd >= 0;
        // A lock file this account may only read still takes an flock().
        if (m_fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
            m_fd = openRegular(name, O_RDONLY);
        if (m_fd < 0) {
            const int openErrno = errno;
            if (error)
                *error =
                    openErrno == EINVAL
                        ? QStringLiteral("%1 is not a regular file").arg(m_path)
                        : QStringLiteral("cannot open %1: %2").arg(m_path, systemError(openErrno));
            return Outcome::Failed;
        }
    }
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
        m_held = true;
        if (m_writable && ::ftruncate(m_fd, 0) != 0)
            qWarning("single-instance lock: cannot empty %s: %s", qPrintable(m_path),
                     std::strerror(errno));
        return Outcome::Held;
    }
    const int lockErrno = errno;
    if (lockErrno == EWOULDBLOCK)
        return Outcome::HeldByAnother;
    if (error)
        *error = QStringLiteral("cannot lock %1: %2").arg(m_path, systemError(lockErrno));
    return Outcome::Failed;
}

bool InstanceLock::describeHolder(const QString& privateFolder, QString* error)
{
    if (!m_held || !m_writable) {
        if (error)
            *error = QStringLiteral("%1 is not held for writing").arg(m_path);
        return false;
    }
    const QByteArray text = "pid=" + QByteArray::number(::getpid()) +
                            "\nfolder=" + QFile::encodeName(privateFolder) + '\n';
    if (::ftruncate(m_fd, 0) != 0 ||
        ::pwrite(m_fd, text.constData(), size_t(text.size()), 0) != text.size()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(m_path, systemError(errno));
        return false;
    }
    return true;
}

std::optional<InstanceLock::Holder> InstanceLock::readHolder(const QString& dataFolder)
{
    const int fd = openRegular(QFile::encodeName(dataFolder + kFileName), O_RDONLY);
    if (fd < 0)
        return std::nullopt;
    QByteArray text(kMaxHolderBytes, Qt::Uninitialized);
    const ssize_t read = ::pread(fd, text.data(), size_t(text.size()), 0);
    ::close(fd);
    if (read <= 0)
        return std::nullopt;
    text.truncate(read);
    Holder holder;
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith("pid="))
            holder.pid = line.mid(4).toLongLong();
        else if (line.startsWith("folder=")) {
            const QString folder = QFile::decodeName(line.mid(7));
            if (folder.isEmpty())
                holder.privateFolder = QString();
            else if (QDir::isAbsolutePath(folder))
                holder.privateFolder = QDir::cleanPath(folder) + u'/';
        }
    }
    if (holder.pid <= 0)
        return std::nullopt;
    return holder;
}
