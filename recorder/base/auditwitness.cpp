#include "recorder/base/auditwitness.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

namespace AuditWitness {

QString fileBeside(const QString& databasePath)
{
    if (databasePath.isEmpty() || databasePath == u":memory:")
        return {};
    return QFileInfo(databasePath).absolutePath() + u'/' + kFileName;
}

bool witness(const QString& file, const QString& databasePath, const Head& head)
{
    const QByteArray line =
        (QString::number(head.seq) + u' ' + head.hash + u' ' + head.time + u'\n').toUtf8();
    // The journal keeps its own copy, out of reach of whoever owns the program folder.
    syslog(LOG_USER | LOG_NOTICE, "audit trail head: row %lld %s at %s in %s",
           static_cast<long long>(head.seq), qPrintable(head.hash), qPrintable(head.time),
           qPrintable(databasePath));
    if (file.isEmpty())
        return true;
    const QByteArray path = QFile::encodeName(file);
    const int fd =
        ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        qWarning("audit trail: the head of row %lld cannot be witnessed in %s: %s",
                 static_cast<long long>(head.seq), path.constData(), std::strerror(errno));
        return false;
    }
    // One write of the whole line: with O_APPEND two writers never interleave their lines.
    const ssize_t written = ::write(fd, line.constData(), static_cast<size_t>(line.size()));
    const int writeError = errno;
    const bool synced = written == line.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!synced) {
        qWarning("audit trail: the head of row %lld was not written whole to %s: %s",
                 static_cast<long long>(head.seq), path.constData(),
                 std::strerror(written < 0 ? writeError : EIO));
        return false;
    }
    return true;
}

std::optional<Head> parseLine(const QString& line)
{
    const QStringList fields = line.trimmed().split(u' ', Qt::SkipEmptyParts);
    if (fields.size() != 4)
        return std::nullopt;
    bool ok = false;
    Head head;
    head.seq = fields[0].toLongLong(&ok);
    if (!ok || head.seq < 1)
        return std::nullopt;
    head.hash = fields[1];
    if (head.hash.size() != 64)
        return std::nullopt;
    for (const QChar c : head.hash) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return std::nullopt;
    }
    head.time = fields[2] + u' ' + fields[3];
    return head;
}

} // namespace AuditWitness
