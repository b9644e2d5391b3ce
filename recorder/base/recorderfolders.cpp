#include "recorder/base/recorderfolders.h"

#include "shared/owneronly.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Empty when a file can be created, written and removed in `folder`; otherwise why not.
QString tryWriting(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("%1 is not a folder").arg(folder);
    const QByteArray name = QFile::encodeName(
        folder + QStringLiteral(".write-check-%1").arg(QRandomGenerator::global()->generate64()));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return QStringLiteral("%1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    const bool written = ::write(fd, "x", 1) == 1;
    const int writeErrno = errno;
    ::close(fd);
    ::unlink(name.constData());
    if (!written)
        return QStringLiteral("%1: %2").arg(folder,
                                            QString::fromLocal8Bit(std::strerror(writeErrno)));
    return {};
}

} // namespace

RecorderFolders RecorderFolders::compute(const QString& programFolder)
{
    RecorderFolders f;
    f.ProgramFolder = QDir::cleanPath(QDir(programFolder).absolutePath()) + u'/';
    f.DataFolder = f.ProgramFolder + QStringLiteral("Data/");
    f.RecordsFolder = f.ProgramFolder + QStringLiteral("Records/");
    f.MessagesFolder = f.ProgramFolder + QStringLiteral("Messages/");
    f.TempFolder = f.ProgramFolder + QStringLiteral("Temp/");
    return f;
}

void RecorderFolders::createMissing() const
{
    for (const QString& folder : {RecordsFolder, MessagesFolder, TempFolder})
        QDir().mkpath(folder);
}

int RecorderFolders::restrictToOwner() const
{
    int changed = 0;
    for (const QString& folder : {DataFolder, RecordsFolder, MessagesFolder, TempFolder})
        changed += OwnerOnly::repairTree(QDir::cleanPath(folder));
    return changed;
}

QString RecorderFolders::writeProblem() const
{
    QString problem = tryWriting(ProgramFolder);
    if (problem.isEmpty() && QFileInfo::exists(QDir::cleanPath(DataFolder)))
        problem = tryWriting(DataFolder);
    for (const QString& folder : {RecordsFolder, MessagesFolder, TempFolder}) {
        if (!problem.isEmpty())
            break;
        if (QFileInfo::exists(QDir::cleanPath(folder)))
            problem = tryWriting(folder);
    }
    if (problem.isEmpty())
        return {};
    return QStringLiteral("the program folder cannot be written: ") + problem;
}
