#include "recorder/audio/lines/linefiles.h"

#include "shared/atomicfile.h"
#include "shared/formatdt.h"
#include "shared/inifile.h"

#include <QFile>
#include <QStringList>
#include <stdexcept>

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

ClosedSegment closeSegment(int line, const QString& code, const QString& workFolder,
                           const QString& dropFolder, RecordingMessage message)
{
    ClosedSegment closed{audioFileName(line, code), messageFileName(line, code)};
    const QString workFile = workFolder + workFileName(line);
    QString error;
    if (!AtomicFile::copy(workFile, dropFolder + closed.audioFile, &error))
        throw std::runtime_error("cannot hand off " + workFile.toStdString() + ": " +
                                 error.toStdString());
    QFile::remove(workFile);
    message.audioFile = closed.audioFile;
    if (!AtomicFile::write(dropFolder + closed.messageFile, message.toBytes(), &error))
        throw std::runtime_error("cannot write " + closed.messageFile.toStdString() + ": " +
                                 error.toStdString());
    return closed;
}

} // namespace LineFiles
