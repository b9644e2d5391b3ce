#include "recorder/audio/lines/runfile.h"

#include "recorder/audio/lines/workfile.h"
#include "recorder/audio/lines/writeat.h"
#include "recorder/audio/wave.h"
#include "shared/atomicfile.h"
#include "shared/waveimage.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr char kStartChunk[] = "strt";
constexpr qint64 kStartChunkData = 24; // 23 characters and a NUL: an even size, no pad byte
const QString kStartFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

void putU32(QByteArray& bytes, qint64 offset, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char((value >> (8 * i)) & 0xFF);
}

} // namespace

QByteArray RunFile::header(const WaveFormatRecord& format, const QDateTime& runStart,
                           qint64 dataSize)
{
    // The system's own header, with the start chunk put in before the data chunk's header.
    QByteArray bytes = waveImageHeader(format, dataSize);
    QByteArray chunk(kStartChunk, 4);
    chunk.append(QByteArray(4, '\0'));
    putU32(chunk, 4, quint32(kStartChunkData));
    QByteArray text = runStart.toString(kStartFormat).toLatin1().left(kStartChunkData - 1);
    text.append(QByteArray(kStartChunkData - text.size(), '\0'));
    chunk.append(text);
    bytes.insert(bytes.size() - 8, chunk);
    const qint64 dataOffset = bytes.size();
    putU32(bytes, 4, quint32(dataOffset - 8 + dataSize + (dataSize & 1)));
    putU32(bytes, dataOffset - 4, quint32(dataSize));
    return bytes;
}

void RunFile::save(const WaveFormatRecord& format, const QDateTime& runStart,
                   QByteArrayView samples)
{
    const QByteArray head = header(format, runStart, samples.size());
    // The header but its two size fields: an append leaves it as it is.
    const QByteArray headStart = head.left(4) + head.mid(8, head.size() - 12);
    if (m_savedBytes >= 0 && samples.size() >= m_savedBytes && headStart == m_savedHeaderStart &&
        QFileInfo(m_path).size() == head.size() + m_savedBytes) {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CLOEXEC);
        const bool ok = fd >= 0 &&
                        writeAllAt(fd, samples.data() + m_savedBytes, samples.size() - m_savedBytes,
                                   head.size() + m_savedBytes) &&
                        ::fdatasync(fd) == 0 && writeAllAt(fd, head.constData(), head.size(), 0) &&
                        ::fdatasync(fd) == 0;
        const int code = errno;
        if (fd >= 0)
            ::close(fd);
        if (ok) {
            m_savedBytes = samples.size();
            return;
        }
        m_savedBytes = -1;
        throw std::runtime_error("cannot append to " + m_path.toStdString() + ": " +
                                 std::strerror(code));
    }
    m_savedBytes = -1;
    QByteArray image = head;
    image.append(samples.data(), samples.size());
    QString error;
    if (!AtomicFile::write(m_path, image, &error))
        throw std::runtime_error("cannot save " + m_path.toStdString() + ": " +
                                 error.toStdString());
    m_savedBytes = samples.size();
    m_savedHeaderStart = headStart;
}

bool RunFile::remove()
{
    m_savedBytes = -1;
    if (!QFile::exists(m_path) || QFile::remove(m_path))
        return true;
    qWarning("Run file: cannot remove %s", qUtf8Printable(m_path));
    return false;
}

std::optional<RunFile::Saved> RunFile::load(const QString& path)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    TWave wave;
    WorkFile(path).load(wave);
    Saved saved;
    saved.image = wave.image();
    // The start chunk lies in the first bytes of the file, before its samples.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray head = file.read(256);
        const qsizetype at = head.indexOf(QByteArray(kStartChunk, 4), 12);
        if (at >= 0 && at + 8 + kStartChunkData <= head.size()) {
            const QByteArray text = head.mid(at + 8, kStartChunkData);
            saved.start = QDateTime::fromString(QString::fromLatin1(text.left(text.indexOf('\0'))),
                                                kStartFormat);
        }
    }
    return saved;
}
