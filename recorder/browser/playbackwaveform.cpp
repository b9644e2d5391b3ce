#include "recorder/browser/playbackwaveform.h"

#include "recorder/audio/wavestreamadapter.h"

#include <QMetaObject>

PlaybackWaveform::PlaybackWaveform(QObject* parent) : QObject(parent) {}

PlaybackWaveform::~PlaybackWaveform()
{
    stopJob();
}

bool PlaybackWaveform::holds(const QString& recordingId, const TWaveStreamAdapter& wave)
{
    if (!m_shown)
        return false;
    if (!m_image.isEmpty() && m_image.isSharedWith(wave.image())) {
        // The same bytes, named now: a recording gets its id only once it plays.
        if (m_recordingId.isEmpty())
            m_recordingId = recordingId;
        return recordingId.isEmpty() || recordingId == m_recordingId;
    }
    if (recordingId.isEmpty() || recordingId != m_recordingId)
        return false;
    // The same recording taken out again: its bytes are new, its peaks are those held.
    m_image = wave.image();
    return true;
}

void PlaybackWaveform::show(const QString& recordingId, const TWaveStreamAdapter& wave)
{
    if (holds(recordingId, wave))
        return;
    stopJob();
    m_shown = true;
    m_recordingId = recordingId;
    m_peaks = WavePeaks();
    m_ready = false;
    // The worker reads a shared copy of the image: no bytes are copied, and the player's wave
    // is never changed while it plays. It also knows the wave again at the next tick.
    m_image = wave.image();
    const std::optional<WaveFormatRecord> format = wave.WaveFormat();
    if (!format) {
        // Nothing to draw; the bar shows a flat line.
        m_ready = true;
        Q_EMIT peaksReady();
        return;
    }
    const qsizetype offset = qsizetype(wave.DataOffset());
    const qsizetype size = qsizetype(wave.DataSize());
    const quint64 generation = ++m_generation;
    ++m_computations;
    auto cancel = std::make_shared<std::atomic_bool>(false);
    m_cancel = cancel;
    m_worker =
        std::thread([this, cancel, generation, image = m_image, offset, size, format = *format] {
            const qsizetype available = std::max<qsizetype>(0, image.size() - offset);
            const QByteArrayView samples(image.constData() + offset, std::min(size, available));
            const WavePeaks peaks =
                WavePeaks::compute(samples, format, WavePeaks::kDefaultBuckets, cancel.get());
            if (cancel->load())
                return;
            // Handed to the interface thread; dropped there when a newer wave came meanwhile. The
            // destructor waits for this thread, and a posted call does not outlive the object.
            QMetaObject::invokeMethod(
                this, [this, generation, peaks] { takeResult(generation, peaks); },
                Qt::QueuedConnection);
        });
}

void PlaybackWaveform::takeResult(quint64 generation, const WavePeaks& peaks)
{
    if (generation != m_generation || m_ready)
        return;
    m_peaks = peaks;
    m_ready = true;
    if (m_worker.joinable())
        m_worker.join();
    Q_EMIT peaksReady();
}

void PlaybackWaveform::release()
{
    // A recording's computation goes on over its own share of the bytes, for playing it again.
    if (!m_recordingId.isEmpty()) {
        m_image.clear();
        return;
    }
    // A wave without a name cannot be known again.
    stopJob();
    m_image.clear();
    m_shown = false;
    m_ready = false;
    m_peaks = WavePeaks();
    m_recordingId.clear();
}

void PlaybackWaveform::stopJob()
{
    if (m_cancel)
        m_cancel->store(true);
    if (m_worker.joinable())
        m_worker.join();
    m_cancel.reset();
    ++m_generation;
}
