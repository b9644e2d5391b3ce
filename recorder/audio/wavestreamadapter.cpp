#include "recorder/audio/wavestreamadapter.h"

#include "recorder/audio/wavefileerror.h"

#include <QFile>
#include <QIODevice>
#include <QSaveFile>
#include <algorithm>
#include <cstring>

namespace {

// Reads a stream in blocks up to its end, refusing more bytes than a RIFF file can hold.
QByteArray readAllBounded(QIODevice& stream, const QString& what)
{
    constexpr qint64 kBlockBytes = 1 << 20;
    QByteArray bytes;
    for (;;) {
        const qint64 before = bytes.size();
        if (before > kMaxWaveImageBytes)
            throw WaveFileError(
                QStringLiteral("%1 holds more bytes than a wave file can").arg(what));
        const qint64 wanted = std::min(kBlockBytes, kMaxWaveImageBytes + 1 - before);
        bytes.resize(before + wanted);
        const qint64 got = stream.read(bytes.data() + before, wanted);
        if (got < 0)
            throw WaveFileError(
                QStringLiteral("cannot read %1: %2").arg(what, stream.errorString()));
        bytes.resize(before + got);
        if (got == 0)
            return bytes;
    }
}

} // namespace

// --- Details ----------------------------------------------------------------------------

const WaveImageLayout* TWaveStreamAdapter::layout() const
{
    if (m_state == TWaveStreamState::wssWriting)
        return nullptr;
    if (m_parseStale) {
        m_parse = parseWaveImage(m_image);
        m_parseStale = false;
    }
    return m_parse.layout ? &*m_parse.layout : nullptr;
}

bool TWaveStreamAdapter::Valid() const
{
    return layout() != nullptr;
}

qint64 TWaveStreamAdapter::Length() const
{
    const WaveImageLayout* parsed = layout();
    return parsed ? parsed->format.msForBytes(parsed->dataSize) : 0;
}

qint64 TWaveStreamAdapter::DataSize() const
{
    const WaveImageLayout* parsed = layout();
    return parsed ? parsed->dataSize : 0;
}

qint64 TWaveStreamAdapter::DataOffset() const
{
    const WaveImageLayout* parsed = layout();
    return parsed ? parsed->dataOffset : 0;
}

std::optional<WaveFormatRecord> TWaveStreamAdapter::WaveFormat() const
{
    const WaveImageLayout* parsed = layout();
    if (!parsed)
        return std::nullopt;
    return parsed->format;
}

TPCMFormat TWaveStreamAdapter::PCMFormat() const
{
    const WaveImageLayout* parsed = layout();
    return parsed ? PCMFormatOf(parsed->format) : TPCMFormat::nonePCM;
}

QString TWaveStreamAdapter::invalidReason() const
{
    if (m_state == TWaveStreamState::wssWriting)
        return QStringLiteral("the wave is being rewritten");
    layout();
    return m_parse.failure;
}

bool TWaveStreamAdapter::SameFormat(const TWaveStreamAdapter& other) const
{
    const WaveImageLayout* otherLayout = other.layout();
    return otherLayout && SameWaveFormat(otherLayout->format);
}

bool TWaveStreamAdapter::SameWaveFormat(const WaveFormatRecord& format) const
{
    const WaveImageLayout* parsed = layout();
    return parsed && parsed->format == format;
}

QByteArrayView TWaveStreamAdapter::samples() const
{
    const WaveImageLayout* parsed = layout();
    if (!parsed)
        return {};
    return QByteArrayView(m_image).sliced(parsed->dataOffset, parsed->dataSize);
}

bool TWaveStreamAdapter::isOwnLayout(const WaveImageLayout& parsed) const
{
    return parsed.dataOffset + parsed.dataSize == m_image.size() &&
           QByteArrayView(m_image).first(parsed.dataOffset) ==
               QByteArrayView(waveImageHeader(parsed.format, parsed.dataSize));
}

// --- Rewrite ----------------------------------------------------------------------------

bool TWaveStreamAdapter::BeginRewrite(const WaveFormatRecord& format)
{
    if (m_state != TWaveStreamState::wssReady ||
        format.extra.size() > WaveFormatRecord::kMaxExtraBytes)
        return false;
    Q_EMIT changing();
    m_image = waveImageHeader(format, 0);
    m_writeDataOffset = m_image.size();
    m_writeLimit = m_writeDataOffset + maxWaveDataSize(format);
    m_state = TWaveStreamState::wssWriting;
    m_parseStale = true;
    return true;
}

bool TWaveStreamAdapter::BeginRewritePCM(TPCMFormat format)
{
    const std::optional<WaveFormatRecord> record = PCMWaveFormat(format);
    return record && BeginRewrite(*record);
}

qint64 TWaveStreamAdapter::Write(const char* data, qint64 count)
{
    if (m_state != TWaveStreamState::wssWriting)
        return -1;
    if (!data || count <= 0)
        return 0;
    const qint64 written = std::min(count, m_writeLimit - m_image.size());
    m_image.append(data, written);
    return written;
}

QByteArrayView TWaveStreamAdapter::writtenSamples() const
{
    if (m_state != TWaveStreamState::wssWriting)
        return {};
    return QByteArrayView(m_image).sliced(m_writeDataOffset);
}

bool TWaveStreamAdapter::EndRewrite()
{
    if (m_state != TWaveStreamState::wssWriting)
        return false;
    closeWaveImageSizes(m_image, m_writeDataOffset, m_image.size() - m_writeDataOffset);
    m_state = TWaveStreamState::wssReady;
    markChanged();
    return true;
}

// --- Read -------------------------------------------------------------------------------

bool TWaveStreamAdapter::BeginRead()
{
    if (m_state != TWaveStreamState::wssReady)
        return false;
    const WaveImageLayout* parsed = layout();
    if (!parsed)
        return false;
    m_readPosition = parsed->dataOffset;
    m_state = TWaveStreamState::wssReading;
    return true;
}

qint64 TWaveStreamAdapter::Read(char* buffer, qint64 count)
{
    if (m_state != TWaveStreamState::wssReading)
        return -1;
    if (!buffer || count <= 0)
        return 0;
    // The image cannot change while reading (every change ends the read), so the layout
    // found by BeginRead still holds.
    const WaveImageLayout* parsed = layout();
    const qint64 dataEnd = parsed->dataOffset + parsed->dataSize;
    const qint64 got = std::clamp<qint64>(dataEnd - m_readPosition, 0, count);
    std::memcpy(buffer, m_image.constData() + m_readPosition, static_cast<std::size_t>(got));
    m_readPosition += got;
    return got;
}

bool TWaveStreamAdapter::EndRead()
{
    if (m_state != TWaveStreamState::wssReading)
        return false;
    m_state = TWaveStreamState::wssReady;
    return true;
}

qint64 TWaveStreamAdapter::Position() const
{
    switch (m_state) {
    case TWaveStreamState::wssReading:
        return m_readPosition - layout()->dataOffset;
    case TWaveStreamState::wssWriting:
        return m_image.size() - m_writeDataOffset;
    case TWaveStreamState::wssReady:
        break;
    }
    return -1;
}

void TWaveStreamAdapter::SetPosition(qint64 bytes)
{
    if (m_state != TWaveStreamState::wssReading)
        return;
    const WaveImageLayout* parsed = layout();
    m_readPosition = parsed->dataOffset + std::clamp<qint64>(bytes, 0, parsed->dataSize);
}

// --- Edits ------------------------------------------------------------------------------

bool TWaveStreamAdapter::Insert(qint64 positionMs, const TWaveStreamAdapter& other)
{
    if (m_state != TWaveStreamState::wssReady)
        return false;
    const WaveImageLayout* target = layout();
    const WaveImageLayout* source = other.layout();
    if (!target || !source || !(target->format == source->format))
        return false;
    if (target->dataSize == 0 || source->dataSize == 0)
        return false;
    const qint64 newDataSize = target->dataSize + source->dataSize;
    if (newDataSize > maxWaveDataSize(target->format))
        return false;
    // Length() is rounded, so its bytes can fall short of the data's end (the two-sample
    // template has length 0): a position at or past the length is the end, so that appending
    // at Length() never lands before the last samples.
    const qint64 at = positionMs >= target->format.msForBytes(target->dataSize)
                          ? target->dataSize
                          : static_cast<qint64>(std::min(target->format.bytesForMs(positionMs),
                                                         static_cast<quint64>(target->dataSize)));

    // The samples of a wave inserted into itself are copied first: the image changes under
    // them.
    QByteArray selfCopy;
    QByteArrayView inserted = other.samples();
    if (&other == this) {
        selfCopy = inserted.toByteArray();
        inserted = selfCopy;
    }

    const WaveImageLayout before = *target;
    Q_EMIT changing();
    if (at == before.dataSize && isOwnLayout(before)) {
        // Appending to an image of our own layout: what a rewrite would produce is this image
        // with the new samples behind it and its sizes closed anew.
        m_image.append(inserted);
        closeWaveImageSizes(m_image, before.dataOffset, newDataSize);
    } else {
        const QByteArrayView own =
            QByteArrayView(m_image).sliced(before.dataOffset, before.dataSize);
        QByteArray rewritten = waveImageHeader(before.format, newDataSize);
        rewritten.reserve(rewritten.size() + newDataSize);
        rewritten.append(own.first(at)).append(inserted).append(own.sliced(at));
        m_image = std::move(rewritten);
    }
    markChanged();
    return true;
}

void TWaveStreamAdapter::Clear()
{
    replaceImage(QByteArray());
}

void TWaveStreamAdapter::Assign(const TWaveStreamAdapter& source)
{
    if (&source == this)
        return;
    // Implicitly shared: the bytes are copied only when one side changes.
    replaceImage(source.m_image);
}

void TWaveStreamAdapter::setImage(const QByteArray& image)
{
    replaceImage(image);
}

void TWaveStreamAdapter::replaceImage(QByteArray image)
{
    Q_EMIT changing();
    m_image = std::move(image);
    m_state = TWaveStreamState::wssReady;
    markChanged();
}

void TWaveStreamAdapter::markChanged()
{
    m_parseStale = true;
    Q_EMIT changed();
}

// --- Streams and files ------------------------------------------------------------------

void TWaveStreamAdapter::LoadFromStream(QIODevice& stream)
{
    replaceImage(readAllBounded(stream, QStringLiteral("the stream")));
}

void TWaveStreamAdapter::SaveToStream(QIODevice& stream) const
{
    if (stream.write(m_image) != m_image.size())
        throw WaveFileError(
            QStringLiteral("cannot write the wave to the stream: %1").arg(stream.errorString()));
}

void TWaveStreamAdapter::LoadFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw WaveFileError(QStringLiteral("cannot open %1: %2").arg(fileName, file.errorString()));
    if (file.size() > kMaxWaveImageBytes)
        throw WaveFileError(
            QStringLiteral("%1 holds more bytes than a wave file can").arg(fileName));
    replaceImage(readAllBounded(file, fileName));
}

void TWaveStreamAdapter::SaveToFile(const QString& fileName) const
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw WaveFileError(
            QStringLiteral("cannot create %1: %2").arg(fileName, file.errorString()));
    if (file.write(m_image) != m_image.size() || !file.commit())
        throw WaveFileError(
            QStringLiteral("cannot write %1: %2").arg(fileName, file.errorString()));
}
