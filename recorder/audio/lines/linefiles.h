#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

// The files by which a line hands a finished recording to the archive, and by which an open
// segment survives a restart:
//   Temp/Channel <n>.wav        the open segment of line n (work file)
//   Temp/Records.ini            the start of each line's open segment (state file)
//   Messages/A<n>_<code>.wav    a finished recording's audio
//   Messages/M<n>_<code>.msg    its description, written after the audio is complete
namespace LineFiles {

inline const QString kStateFileName = QStringLiteral("Records.ini");

QString workFileName(int line);
QString audioFileName(int line, const QString& code);
QString messageFileName(int line, const QString& code);

// The eight lines of a message file.
struct RecordingMessage
{
    QDate date;        // segment start
    QTime time;        // segment start
    QString lineId;    // "ID Channel" + n
    QString duration;  // "hh:mm:ss" of the segment's length
    int lineType = 0;  // 0 ... 8
    QString audioFile; // name of the audio file in the drop folder
    QString number;    // eighth line, empty when a line writes it

    // Eight lines, each ended by CR LF, as UTF-8 without a byte-order mark.
    QByteArray toBytes() const;
    // Nothing when the text is not eight lines of this form.
    static std::optional<RecordingMessage> parse(const QByteArray& bytes);
};

// Start of the open segment of each line, kept in the work folder's state file.
class SegmentState
{
public:
    explicit SegmentState(QString path) : m_path(std::move(path)) {}

    std::optional<QTime> recordingTime(int line) const;
    std::optional<QDate> recordingDate(int line) const;
    // Sets both keys of the line's section, keeps every other line's, and replaces the file
    // whole. False when the file could not be written.
    bool write(int line, const QDate& date, const QTime& time) const;

private:
    QString value(int line, const QString& key) const;

    QString m_path;
};

// Closing a segment: the work file (saved just before) is copied into the drop folder as the
// audio file, the work file is deleted, and the message file is written. Throws
// std::runtime_error when the copy or the message file fails; after a failed copy nothing has
// been deleted.
struct ClosedSegment
{
    QString audioFile;
    QString messageFile;
};
ClosedSegment closeSegment(int line, const QString& code, const QString& workFolder,
                           const QString& dropFolder, RecordingMessage message);

} // namespace LineFiles
