#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <functional>
#include <optional>

// The files by which a line hands a finished recording to the archive, and by which an open
// segment survives a restart:
//   Temp/Channel <n>.wav        the open segment of line n (work file)
//   Temp/Records.ini            the start of each line's open segment (state file)
//   Temp/Run <n>.wav            the run in progress of line n, while it has sound (RunFile)
//   Messages/A<n>_<code>.wav    a finished recording's audio
//   Messages/M<n>_<code>.msg    its description, written after the audio is complete
namespace LineFiles {

inline const QString kStateFileName = QStringLiteral("Records.ini");

QString workFileName(int line);
QString runFileName(int line);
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

// The points of closing a segment after which a crash leaves a different set of files; a test
// seam may stop the close at any of them.
enum class CloseStep
{
    Started,        // the segment is saved as its work file; nothing else has happened yet
    AudioMoved,     // the work file became the audio file in the drop folder
    MessageWritten, // the message file is there too: the recording is handed off
    Queued,         // the archive's queue holds the message file
    TemplateSaved,  // the work file holds the template again
    StateWritten,   // the state file holds the start of the next segment
};
using CloseStepHook = std::function<void(CloseStep)>;

// Closing a segment: the work file (saved just before) is moved into the drop folder as the
// audio file, then the message file is written. The move is a rename, so at no moment are
// there both a work file and an audio file of the segment (across file systems it is a copy
// and then the removal of the work file); a crash before the message file leaves an audio
// file alone in the drop folder, which the line's next start-up takes up (adoptOrphanAudio).
// Throws std::runtime_error, with nothing changed, when the move fails or when the message
// file cannot be written (the audio is then moved back); when even the move back fails, the
// result says messagePending. `hook` is called after the move.
struct ClosedSegment
{
    QString audioFile;
    QString messageFile;
    // The message file could not be written nor the audio moved back: the audio file waits in
    // the drop folder for the next start-up, and the segment must not be handed off again.
    bool messagePending = false;
};
ClosedSegment closeSegment(int line, const QString& code, const QString& workFolder,
                           const QString& dropFolder, RecordingMessage message,
                           const CloseStepHook& hook = {});

// The moment a recording code was made ("yyyyMMddhhmmsszzz" and a random tail); nothing when
// the text is no code.
std::optional<QDateTime> codeTime(const QString& code);

// What a line knows about the recordings it hands off, for taking up an audio file whose
// close was cut short.
struct OrphanOwner
{
    int line = 1;
    QString lineId;
    int lineType = 0;
    // The start of the line's open segment as the state file holds it, if it holds one.
    std::optional<QDateTime> segmentStart;
};

// Every audio file "A" + n + "_" + code + ".wav" of the line in the drop folder without its
// message file gets one, written from the file's name, its audio and the line's settings: the
// start is the segment start of the state file when that lies before the close (the close
// writes the next segment's start only after the message file), otherwise the close moment
// less the audio's length. Returns the message files written, in name order. A work file that
// holds exactly an adopted audio file (a close that copied instead of renaming) is removed,
// so the recording is not handed off twice.
QStringList adoptOrphanAudio(const OrphanOwner& owner, const QString& workFolder,
                             const QString& dropFolder);

} // namespace LineFiles
