#pragma once

#include "shared/waveformatrecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <optional>

// The run in progress of a line on disk ("Temp/Run <n>.wav"), saved every few seconds while
// it has sound, so that a crash or a power cut loses the last seconds of a conversation rather
// than all of it. The file is a WAV file of the line format with one chunk of its own between
// the format and the samples, "strt", that holds the moment the run started
// ("yyyy-MM-ddThh:mm:ss.zzz"), so that the file alone says what it is.
//
// The first save of a run writes the file whole (beside it, then renamed over whatever was
// there); every later save appends the new samples, flushes them, and only then rewrites the
// header in place and flushes again. Until the header is rewritten it still describes the
// samples before, and a load takes whole samples behind it as well (WorkFile::load).
//
// The file exists from a run's first save until the run step has judged the run and the
// segment holds what it kept: a file found at start-up is a run that was never judged.
class RunFile
{
public:
    explicit RunFile(QString path) : m_path(std::move(path)) {}

    const QString& path() const { return m_path; }
    // Bytes of samples on disk from this run's saves; 0 before its first save.
    qint64 savedBytes() const { return m_savedBytes < 0 ? 0 : m_savedBytes; }

    // Saves the run's samples so far (`samples` starts with the run's first sample). Throws
    // std::runtime_error when the file cannot be written; the next save then writes it whole.
    void save(const WaveFormatRecord& format, const QDateTime& runStart, QByteArrayView samples);
    // A new run starts: its first save writes the file whole.
    void forget() { m_savedBytes = -1; }
    // Removes the file; false (traced) when it is there and cannot be removed.
    bool remove();

    // A run left on disk: the wave of its samples and its start.
    struct Saved
    {
        QByteArray image;
        QDateTime start;
    };
    // The run in the file at `path`; nullopt when there is none. Throws WaveFileError when the
    // file is there but cannot be read; a file that does not parse gives an image that is not
    // a valid wave.
    static std::optional<Saved> load(const QString& path);

    // The header in front of `dataSize` bytes of samples.
    static QByteArray header(const WaveFormatRecord& format, const QDateTime& runStart,
                             qint64 dataSize);

private:
    QString m_path;
    qint64 m_savedBytes = -1;
    QByteArray m_savedHeaderStart; // the header but its sizes, as the file holds it
};
