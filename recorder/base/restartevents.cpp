#include "recorder/base/restartevents.h"

#include "recorder/base/eventlog.h"
#include "shared/atomicfile.h"

#include <QDir>
#include <QFile>

namespace RestartEvents {

namespace {

// Enough for kMaxLines full lines in UTF-8; anything past it is not read.
constexpr qint64 kMaxFileBytes = qint64(kMaxLines) * kMaxLineLength * 4;

QStringList readKept(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.read(kMaxFileBytes));
    QStringList lines;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts))
        lines << line.left(kMaxLineLength);
    if (lines.size() > kMaxLines)
        lines.remove(0, lines.size() - kMaxLines);
    return lines;
}

} // namespace

void Evenimente(EventLog& events, const QString& workFolder, const QString& s)
{
    events.Evenimente(s);
    const QString path = workFolder + kFileName;
    QStringList lines = readKept(path);
    lines << events.lines().constLast().left(kMaxLineLength);
    if (lines.size() > kMaxLines)
        lines.remove(0, lines.size() - kMaxLines);
    QDir().mkpath(workFolder);
    QString error;
    if (!AtomicFile::write(path, (lines.join(u'\n') + u'\n').toUtf8(), &error))
        qWarning("Restart events: %s was not written: %s", qUtf8Printable(path),
                 qUtf8Printable(error));
}

void takeUp(EventLog& events, const QString& workFolder)
{
    const QString path = workFolder + kFileName;
    if (!QFile::exists(path))
        return;
    const QStringList lines = readKept(path);
    if (!lines.isEmpty())
        events.carryOver(lines);
    if (!QFile::remove(path))
        qWarning("Restart events: %s could not be removed", qUtf8Printable(path));
}

} // namespace RestartEvents
