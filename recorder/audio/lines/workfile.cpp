#include "recorder/audio/lines/workfile.h"

#include "recorder/audio/lines/writeat.h"
#include "recorder/audio/wavestreamadapter.h"
#include "shared/atomicfile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

// The "RIFF" tag and everything of the header but its two size fields (RIFF size at byte 4,
// data size in the last four header bytes).
QByteArray stableHeaderPart(const QByteArray& image, qint64 dataOffset)
{
    return image.left(4) + image.mid(8, dataOffset - 8 - 4);
}

quint32 le32At(const QByteArray& image, qint64 offset)
{
    const auto byte = [&](qint64 i) {
        return quint32(quint8(image[offset + i]));
    };
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

} // namespace

bool WorkFile::appendTail(const QByteArray& image, qint64 dataOffset)
{
    if (m_savedSize < 0 || image.size() < m_savedSize || dataOffset != m_savedDataOffset ||
        stableHeaderPart(image, dataOffset) != m_savedHeaderPrefix ||
        image.mid(m_savedSize - m_savedTail.size(), m_savedTail.size()) != m_savedTail ||
        QFileInfo(m_path).size() != m_savedSize)
        return false;
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok =
        writeAllAt(fd, image.constData() + m_savedSize, image.size() - m_savedSize, m_savedSize) &&
        ::fdatasync(fd) == 0 && writeAllAt(fd, image.constData(), dataOffset, 0) &&
        ::fdatasync(fd) == 0;
    ::close(fd);
    return ok;
}

void WorkFile::load(TWaveStreamAdapter& segment)
{
    forget();
    segment.LoadFromFile(m_path);
    if (!segment.Valid())
        return;
    const QByteArray image = segment.image();
    const qint64 dataOffset = segment.DataOffset();
    const qint64 dataSize = segment.DataSize();
    // The RIFF size of a work file ends with its data chunk (an odd size counts a pad byte
    // that is not written). Bytes behind that end are samples of an append whose header
    // rewrite never happened; a file with chunks after its data is left as it is.
    const qint64 describedEnd = dataOffset + dataSize + (dataSize % 2);
    if (image.size() <= dataOffset + dataSize || qint64(le32At(image, 4)) + 8 != describedEnd)
        return;
    const std::optional<WaveFormatRecord> format = segment.WaveFormat();
    const qint64 block = std::max<qint64>(format->blockAlign, 1);
    const qint64 present = (image.size() - dataOffset) / block * block;
    if (present <= dataSize)
        return;
    qWarning("Work file %s: %lld bytes behind the data its header describes are taken as samples",
             qUtf8Printable(m_path), static_cast<long long>(present - dataSize));
    segment.BeginRewrite(*format);
    segment.Write(image.constData() + dataOffset, present);
    segment.EndRewrite();
}

void WorkFile::save(const TWaveStreamAdapter& segment)
{
    const QByteArray& image = segment.image();
    const qint64 dataOffset = segment.DataOffset();
    constexpr qint64 kTailBytes = 64;
    if (dataOffset >= 12 && appendTail(image, dataOffset)) {
        m_savedSize = image.size();
        m_savedTail = image.right(kTailBytes);
        return;
    }
    m_savedSize = -1;
    QString error;
    if (!AtomicFile::write(m_path, image, &error))
        throw std::runtime_error("cannot save the work file " + m_path.toStdString() + ": " +
                                 error.toStdString());
    if (dataOffset >= 12) {
        m_savedSize = image.size();
        m_savedDataOffset = dataOffset;
        m_savedHeaderPrefix = stableHeaderPart(image, dataOffset);
        m_savedTail = image.right(kTailBytes);
    }
}
