#include "recorder/archive/preparedfile.h"

#include "shared/atomicfile.h"

#include <QDebug>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PreparedFile {

namespace {

constexpr int kNameAttempts = 100;

QString failed(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return {};
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

QString write(const QString& folder, const QString& stem, QByteArrayView bytes, QString* error,
              bool flushed)
{
    const QByteArray prefix = QFile::encodeName(folder + stem) + ".tmp-";
    QByteArray name;
    int fd = -1;
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
        name =
            prefix +
            QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, '0');
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return failed(error, QStringLiteral("cannot create a temporary file in %1: %2")
                                 .arg(folder, systemError(errno)));
    QString step;
    int code = AtomicFile::writeAll(fd, bytes);
    if (code != 0)
        step = QStringLiteral("writing");
    if (code == 0 && flushed && ::fsync(fd) != 0) {
        code = errno;
        step = QStringLiteral("flushing to disk");
    }
    if (::close(fd) != 0 && code == 0) {
        code = errno;
        step = QStringLiteral("closing");
    }
    const QString path = QFile::decodeName(name);
    if (code != 0) {
        ::unlink(name.constData());
        return failed(
            error,
            QStringLiteral("cannot write %1: %2 failed: %3").arg(path, step, systemError(code)));
    }
    return path;
}

bool flush(const QString& temporary, QString* error)
{
    const QByteArray name = QFile::encodeName(temporary);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    int code = fd < 0 ? errno : 0;
    if (fd >= 0 && ::fsync(fd) != 0)
        code = errno;
    if (fd >= 0)
        ::close(fd);
    if (code == 0)
        return true;
    ::unlink(name.constData());
    if (error)
        *error = QStringLiteral("cannot flush %1 to disk: %2").arg(temporary, systemError(code));
    return false;
}

bool commit(const QString& temporary, const QString& target, QString* error)
{
    const QByteArray from = QFile::encodeName(temporary);
    const QByteArray to = QFile::encodeName(target);
    struct stat existing = {};
    if (::stat(to.constData(), &existing) == 0)
        ::chmod(from.constData(), existing.st_mode & 07777);
    if (::rename(from.constData(), to.constData()) == 0)
        return true;
    const int code = errno;
    ::unlink(from.constData());
    if (error)
        *error =
            QStringLiteral("cannot rename %1 to %2: %3").arg(temporary, target, systemError(code));
    return false;
}

void discard(const QString& temporary)
{
    if (!temporary.isEmpty() && ::unlink(QFile::encodeName(temporary).constData()) != 0 &&
        errno != ENOENT)
        qWarning("PreparedFile::discard: cannot remove %s: %s", qPrintable(temporary),
                 std::strerror(errno));
}

void syncFolder(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder);
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
        qWarning("PreparedFile::syncFolder: cannot synchronise %s: %s", qPrintable(folder),
                 std::strerror(errno));
    if (fd >= 0)
        ::close(fd);
}

} // namespace PreparedFile
