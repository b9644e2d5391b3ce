#pragma once

#include <QByteArray>
#include <QString>

class TWaveStreamAdapter;

// The work file of a line: its open segment on disk, saved after every kept run. A segment
// that has only grown since the last save is saved by appending the new samples and then
// rewriting the header in place, so that saving costs time in proportion to the new audio, not
// to the whole segment. The order keeps the file valid at every moment: until the header is
// rewritten, it still describes the previous samples, and the bytes behind them are ignored.
// Anything else (a reset segment, a file changed by someone else) is saved whole, through a
// temporary file renamed over the old one.
class WorkFile
{
public:
    explicit WorkFile(QString path) : m_path(std::move(path)) {}

    const QString& path() const { return m_path; }
    // Loads the file into `segment`. A file whose samples run past the data size of its header
    // (an append that reached the disk before its header did) keeps every whole sample
    // present: the header is taken as describing all of them. Throws WaveFileError when the
    // file cannot be read.
    void load(TWaveStreamAdapter& segment);
    // Throws std::runtime_error when the file cannot be written.
    void save(const TWaveStreamAdapter& segment);
    // The next save writes the whole file (the segment was replaced, or the file was moved).
    void forget() { m_savedSize = -1; }

private:
    bool appendTail(const QByteArray& image, qint64 dataOffset);

    QString m_path;
    qint64 m_savedSize = -1;
    QByteArray m_savedHeaderPrefix; // the header bytes that an append leaves as they are
    qint64 m_savedDataOffset = 0;
    QByteArray m_savedTail; // the last bytes saved, which an append leaves in place
};
