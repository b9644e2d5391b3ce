#pragma once

#include "recorder/audio/pcmformat.h"
#include "shared/waveformatrecord.h"
#include "shared/waveimage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <optional>

class QIODevice;

enum class TWaveStreamState
{
    wssReady,
    wssReading,
    wssWriting,
};

// A wave over a RIFF WAVE file image in memory (byte 0 = the "R" of "RIFF"). It answers
// questions about the image, lets a producer rewrite it and a consumer read its samples, and
// offers the edits the recorder needs: insert (append) another wave's samples, clear, copy,
// load and save.
//
// The image is kept exactly as it was loaded, copied or written, so files and copies come out
// byte for byte. Its details are parsed lazily, on the first question after a change; an image
// that does not parse is reported by Valid() false (and invalidReason()), never by an exception.
// Appending to an image this class laid out (the usual case: a line's open segment) only adds
// the new samples at the end and closes the two size fields again, so an append costs time in
// proportion to the appended run, not to the segment.
//
// This is the behaviour every wave shares; the waves the system creates are TWave objects.
class TWaveStreamAdapter : public QObject
{
    Q_OBJECT

public:
    TWaveStreamState State() const { return m_state; }

    // --- Details of the image; they describe nothing while a rewrite is open. ---
    // The image parses as a wave.
    bool Valid() const;
    // The image has no bytes at all.
    bool Empty() const { return m_image.isEmpty(); }
    // Data size x 1000 / bytes per second, rounded to nearest; 0 if not valid.
    qint64 Length() const;
    // Bytes of the data chunk; 0 if not valid.
    qint64 DataSize() const;
    // Position of the first data byte in the image; 0 if not valid.
    qint64 DataOffset() const;
    // nullopt if not valid.
    std::optional<WaveFormatRecord> WaveFormat() const;
    // nonePCM if not valid or not one of the PCM formats.
    TPCMFormat PCMFormat() const;
    // Why the image is not a wave; empty when it is.
    QString invalidReason() const;
    // Both waves are valid and have equal format records.
    bool SameFormat(const TWaveStreamAdapter& other) const;
    // The wave is valid and its format record equals `format`.
    bool SameWaveFormat(const WaveFormatRecord& format) const;

    // The whole file image.
    const QByteArray& image() const { return m_image; }
    // The samples of the data chunk, inside the image (no copy); empty if not valid. Valid
    // until the next change.
    QByteArrayView samples() const;

    // --- Rewrite: replaces the image by a new one in `format`, built from the written bytes.
    // Refused unless ready, and for a format whose extra bytes do not fit the 16-bit extra
    // size.
    bool BeginRewrite(const WaveFormatRecord& format);
    // The same for a PCM value; refused for nonePCM.
    bool BeginRewritePCM(TPCMFormat format);
    // Appends samples; returns the count written (less only when the image would grow beyond
    // what a RIFF size can describe), -1 unless writing.
    qint64 Write(const char* data, qint64 count);
    // The samples written so far by the open rewrite, inside the image (no copy; valid until
    // the next write); empty unless writing.
    QByteArrayView writtenSamples() const;
    // Closes the sizes of the new image; false unless writing. An odd data size is counted
    // with a pad byte in the RIFF size, but the image ends right after the last sample.
    bool EndRewrite();

    // --- Read: the samples from the data offset on. Needs a valid image and the ready state.
    bool BeginRead();
    // Copies up to `count` samples from the read position on and moves it; stops at the end
    // of the data chunk (chunks after it are not samples). -1 unless reading.
    qint64 Read(char* buffer, qint64 count);
    bool EndRead();

    // Bytes relative to the data offset: the read position while reading, the bytes written
    // while writing; -1 otherwise.
    qint64 Position() const;
    // Moves the read position (limited to the data); ignored unless reading, because writes
    // always append.
    void SetPosition(qint64 bytes);

    // Inserts the samples of `other` at `positionMs`, converted to bytes and cut to whole
    // blocks; a position at or past Length() is the end of the data, so an insert at Length()
    // appends. Only when both waves are valid with equal formats and both have samples, this
    // wave is ready and the result fits a RIFF file; otherwise nothing changes and the result
    // is false.
    bool Insert(qint64 positionMs, const TWaveStreamAdapter& other);

    // Empties the image; the wave is then not valid and its length is 0. Ends a read or an
    // open rewrite, as loading and copying do.
    void Clear();
    // Copies the image of `source`.
    void Assign(const TWaveStreamAdapter& source);
    // Takes `image` as the image, whatever it holds (a non-wave is simply not valid).
    void setImage(const QByteArray& image);

    // Copies the rest of `stream` in as the image; nothing checks the content. Throws
    // WaveFileError when the stream cannot be read or holds more than a RIFF file can.
    void LoadFromStream(QIODevice& stream);
    // Writes the whole image to `stream`; throws WaveFileError on a short write.
    void SaveToStream(QIODevice& stream) const;
    // Loads all bytes of the file; throws WaveFileError when it cannot be opened or read.
    void LoadFromFile(const QString& fileName);
    // Replaces the file with the whole image. The file is written aside and renamed over the
    // old one, so a failed save leaves the previous file whole. Throws WaveFileError.
    void SaveToFile(const QString& fileName) const;

Q_SIGNALS:
    // Before a change of the image (receivers must not change the wave).
    void changing();
    // After a change of the image (a completed rewrite, insert, clear, copy or load).
    void changed();

protected:
    // Starts with an empty image.
    explicit TWaveStreamAdapter(QObject* parent = nullptr) : QObject(parent) {}

private:
    // The parsed layout; nullptr if not valid or while a rewrite is open.
    const WaveImageLayout* layout() const;
    // The image ends with the data chunk and its header is exactly what a rewrite in its
    // format would write, so that appending needs no rewrite.
    bool isOwnLayout(const WaveImageLayout& layout) const;
    // Takes a new image whole: ends reading or writing, notifies.
    void replaceImage(QByteArray image);
    void markChanged();

    QByteArray m_image;
    TWaveStreamState m_state = TWaveStreamState::wssReady;
    // Absolute read position while reading.
    qint64 m_readPosition = 0;
    // Data offset of the open rewrite.
    qint64 m_writeDataOffset = 0;
    qint64 m_writeLimit = 0;

    // Lazily parsed details: valid while m_parseStale is false.
    mutable bool m_parseStale = true;
    mutable WaveImageParse m_parse;
};
