#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>
#include <csignal>

// The running processes of one program of a test program folder, found through /proc: the
// programs a test starts only indirectly (the launcher started by the recorder, the recorder
// started by the launcher) are no children of the test.
namespace FolderProcesses {

inline bool isZombie(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) == "Z";
}

// The live processes whose executable is `program`.
inline QList<qint64> running(const QString& program)
{
    const QString target = QFileInfo(program).canonicalFilePath();
    QList<qint64> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (ok && !target.isEmpty() &&
            QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(entry)) == target &&
            !isZombie(pid))
            pids.append(pid);
    }
    return pids;
}

// The arguments (without the program) of process `pid`.
inline QStringList arguments(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList args = QString::fromLocal8Bit(file.readAll()).split(QChar(0));
    if (!args.isEmpty() && args.constLast().isEmpty())
        args.removeLast();
    if (!args.isEmpty())
        args.removeFirst();
    return args;
}

inline bool waitGone(qint64 pid, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (isZombie(pid))
            return true;
        QThread::msleep(100);
    }
    return false;
}

// SIGTERM (the recorder's forced close, with its full shutdown), SIGKILL after `timeoutMs`.
inline void stop(qint64 pid, int timeoutMs = 20000)
{
    ::kill(pid_t(pid), SIGTERM);
    if (!waitGone(pid, timeoutMs)) {
        ::kill(pid_t(pid), SIGKILL);
        waitGone(pid, 5000);
    }
}

} // namespace FolderProcesses
