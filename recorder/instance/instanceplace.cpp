#include "recorder/instance/instanceplace.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates `path` with mode 0700 when missing, then checks that it is a real folder of this
// user that nobody else may enter. A folder that fails the check is left as it is.
bool makePrivate(const QString& path, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        *error = QStringLiteral("cannot create %1: %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat st = {};
    if (::lstat(name.constData(), &st) != 0) {
        *error = QStringLiteral("cannot examine %1: %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *error = QStringLiteral("%1 is not a folder").arg(path);
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        *error = QStringLiteral("%1 belongs to another user").arg(path);
        return false;
    }
    if ((st.st_mode & 0077) != 0) {
        *error = QStringLiteral("%1 is open to other users (mode %2, must be 0700)")
                     .arg(path, QString::number(st.st_mode & 07777, 8));
        return false;
    }
    return true;
}

} // namespace

QString InstancePlace::keyOf(const QString& programFolder)
{
    const QFileInfo info(programFolder);
    QString path = info.canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(info.absoluteFilePath());
    return QString::fromLatin1(
        QCryptographicHash::hash(QFile::encodeName(path), QCryptographicHash::Sha256)
            .toHex()
            .left(16));
}

QString InstancePlace::defaultDirectory()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        return QDir::cleanPath(runtime) + QStringLiteral("/calvetra/");
    return QStringLiteral("/tmp/calvetra-%1/").arg(::geteuid());
}

InstancePlace InstancePlace::forProgramFolder(const QString& programFolder, QString* error)
{
    return inDirectory(defaultDirectory(), programFolder, error);
}

InstancePlace InstancePlace::inDirectory(const QString& directory, const QString& programFolder,
                                         QString* error)
{
    QString reason;
    QString dir = QDir::cleanPath(directory);
    if (!makePrivate(dir, &reason)) {
        if (error)
            *error = reason;
        return {};
    }
    return {dir + u'/', keyOf(programFolder)};
}

InstancePlace InstancePlace::fresh(const QString& programFolder, QString* error)
{
    QByteArray pattern =
        QFile::encodeName(QStringLiteral("/tmp/calvetra-%1-XXXXXX").arg(::geteuid()));
    if (::mkdtemp(pattern.data()) == nullptr) {
        if (error)
            *error = QStringLiteral("cannot create a private folder in /tmp: %1")
                         .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }
    // mkdtemp() made it 0700 and this user's; checked all the same.
    return inDirectory(QFile::decodeName(pattern), programFolder, error);
}
