#include "recorder/audio/lines/linefiles.h"

#include "recorder/audio/wave.h"
#include "shared/atomicfile.h"
#include "shared/durationtext.h"
#include "shared/formatdt.h"
#include "shared/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace LineFiles {

namespace {

const QString kTimeKey = QStringLiteral("Recording time");
const QString kDateKey = QStringLiteral("Recording date");

QString section(int line)
{
    return QStringLiteral("Channel ") + QString::number(line);
}

} // namespace

QString workFileName(int line)
{
    return QStringLiteral("Channel ") + QString::number(line) + QStringLiteral(".wav");
}

QString runFileName(int line)
{
    return QStringLiteral("Run ") + QString::number(line) + QStringLiteral(".wav");
}

QString audioFileName(int line, const QString& code)
{
    return u'A' + QString::number(line) + u'_' + code + QStringLiteral(".wav");
}

QString messageFileName(int line, const QString& code)
{
    return u'M' + QString::number(line) + u'_' + code + QStringLiteral(".msg");
}

QByteArray RecordingMessage::toBytes() const
{
    const QStringList lines = {FormatDT::date(date),
                               FormatDT::time(time),
                               lineId,
                               duration,
                               QString::number(lineType),
                               lineId,
                               audioFile,
                               number};
    QByteArray out;
    for (const QString& line : lines)
        out += line.toUtf8() + "\r\n";
    return out;
}

std::optional<RecordingMessage> RecordingMessage::parse(const QByteArray& bytes)
{
    QString text = QString::fromUtf8(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // A writer may leave out the empty eighth line.
    if (lines.size() == 7)
        lines << QString();
    if (lines.size() != 8)
        return std::nullopt;
    RecordingMessage m;
    const auto date = FormatDT::parseDate(lines[0]);
    const auto time = FormatDT::parseTime(lines[1]);
    bool typeOk = false;
    m.lineType = lines[4].trimmed().toInt(&typeOk);
    if (!date || !time || !typeOk)
        return std::nullopt;
    m.date = *date;
    m.time = *time;
    m.lineId = lines[2];
    m.duration = lines[3];
    m.audioFile = lines[6].trimmed();
    m.number = lines[7];
    return m;
}

QString SegmentState::value(int line, const QString& key) const
{
    IniFile ini;
    ini.load(m_path);
    return ini.value(section(line), key);
}

std::optional<QTime> SegmentState::recordingTime(int line) const
{
    return FormatDT::parseTime(value(line, kTimeKey));
}

std::optional<QDate> SegmentState::recordingDate(int line) const
{
    return FormatDT::parseDate(value(line, kDateKey));
}

bool SegmentState::write(int line, const QDate& date, const QTime& time) const
{
    IniFile ini;
    if (!ini.load(m_path))
        ini.setLineEnding(QStringLiteral("\r\n"));
    ini.setValue(section(line), kTimeKey, FormatDT::time(time));
    ini.setValue(section(line), kDateKey, FormatDT::date(date));
    return ini.save(m_path);
}

namespace {

void syncFolderOf(const QString& path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Renames `from` over `to` and makes the rename durable. Across file systems, where no rename
// exists, `to` is written whole and `from` removed after it.
bool moveFile(const QString& from, const QString& to, QString* error)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) {
        syncFolderOf(to);
        syncFolderOf(from);
        return true;
    }
    const int code = errno;
    if (code != EXDEV) {
        *error = QString::fromLocal8Bit(std::strerror(code));
        return false;
    }
    if (!AtomicFile::copy(from, to, error))
        return false;
    if (!QFile::remove(from))
        qWarning("Line files: %s was copied to %s but could not be removed", qUtf8Printable(from),
                 qUtf8Printable(to));
    return true;
}

} // namespace

ClosedSegment closeSegment(int line, const QString& code, const QString& workFolder,
                           const QString& dropFolder, RecordingMessage message,
                           const CloseStepHook& hook)
{
    ClosedSegment closed{audioFileName(line, code), messageFileName(line, code)};
    const QString workFile = workFolder + workFileName(line);
    const QString audioPath = dropFolder + closed.audioFile;
    QString error;
    if (!moveFile(workFile, audioPath, &error))
        throw std::runtime_error("cannot hand off " + workFile.toStdString() + ": " +
                                 error.toStdString());
    message.audioFile = closed.audioFile;
    try {
        if (hook)
            hook(CloseStep::AudioMoved);
        if (!AtomicFile::write(dropFolder + closed.messageFile, message.toBytes(), &error))
            throw std::runtime_error("cannot write " + closed.messageFile.toStdString() + ": " +
                                     error.toStdString());
    } catch (const std::exception&) {
        // The close did not happen: the segment goes back to its work file, to be closed
        // again by a later run step.
        QString moveError;
        if (!moveFile(audioPath, workFile, &moveError)) {
            qWarning("Line files: %s could not be moved back (%s); it is taken up at the next "
                     "start-up",
                     qUtf8Printable(audioPath), qUtf8Printable(moveError));
            closed.messagePending = true;
            return closed;
        }
        throw;
    }
    return closed;
}

std::optional<QDateTime> codeTime(const QString& code)
{
    const QString stamp = code.left(17);
    if (stamp.size() != 17)
        return std::nullopt;
    for (const QChar c : stamp) {
        if (!c.isDigit())
            return std::nullopt;
    }
    const QDateTime when = QDateTime::fromString(stamp, QStringLiteral("yyyyMMddHHmmsszzz"));
    if (!when.isValid())
        return std::nullopt;
    return when;
}

QStringList adoptOrphanAudio(const OrphanOwner& owner, const QString& workFolder,
                             const QString& dropFolder)
{
    QStringList written;
    const QString prefix = u'A' + QString::number(owner.line) + u'_';
    const QString suffix = QStringLiteral(".wav");
    const QStringList audioFiles =
        QDir(dropFolder).entryList({prefix + u'*' + suffix}, QDir::Files, QDir::Name);
    for (const QString& name : audioFiles) {
        const QString code = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
        const QString messageName = messageFileName(owner.line, code);
        if (QFile::exists(dropFolder + messageName))
            continue;
        TWave audio;
        try {
            audio.LoadFromFile(dropFolder + name);
        } catch (const std::exception& e) {
            qWarning("Line files: the audio file %s left without its message file cannot be "
                     "read (%s); it is handed off without a length",
                     qUtf8Printable(name), e.what());
        }
        const qint64 lengthMs = audio.Length();
        const std::optional<QDateTime> closedAt = codeTime(code);
        QDateTime start;
        if (owner.segmentStart && (!closedAt || *owner.segmentStart <= *closedAt))
            start = *owner.segmentStart;
        else if (closedAt)
            start = closedAt->addMSecs(-lengthMs);
        else
            start = QFileInfo(dropFolder + name).lastModified().addMSecs(-lengthMs);

        RecordingMessage message;
        message.date = start.date();
        message.time = start.time();
        message.lineId = owner.lineId;
        message.duration = Calculeazadurata(lengthMs);
        message.lineType = owner.lineType;
        message.audioFile = name;
        QString error;
        if (!AtomicFile::write(dropFolder + messageName, message.toBytes(), &error)) {
            qWarning("Line files: cannot write %s for the audio file left without it: %s",
                     qUtf8Printable(messageName), qUtf8Printable(error));
            continue;
        }
        qWarning("Line files: line %d's audio file %s had no message file; %s was written",
                 owner.line, qUtf8Printable(name), qUtf8Printable(messageName));
        written << messageName;

        QFile workFile(workFolder + workFileName(owner.line));
        if (workFile.exists() && workFile.size() == audio.image().size() &&
            workFile.open(QIODevice::ReadOnly) && workFile.readAll() == audio.image()) {
            workFile.close();
            if (!workFile.remove())
                qWarning("Line files: cannot remove %s, which was handed off as %s",
                         qUtf8Printable(workFile.fileName()), qUtf8Printable(name));
        }
    }
    return written;
}

} // namespace LineFiles
