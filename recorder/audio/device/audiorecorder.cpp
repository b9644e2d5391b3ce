#include "recorder/audio/device/audiorecorder.h"

TAudioRecorder::TAudioRecorder(QObject* parent) : TWaveAudioIn(parent) {}

TAudioRecorder::~TAudioRecorder()
{
    shutdown();
}

void TAudioRecorder::captureStarting(const WaveFormatRecord& format)
{
    // A wave left reading by its user must not keep the new run out.
    if (m_wave.State() != TWaveStreamState::wssReady)
        m_wave.Clear();
    m_wave.BeginRewrite(format);
}

qint64 TAudioRecorder::captureData(QByteArrayView samples)
{
    return m_wave.Write(samples.data(), samples.size());
}

void TAudioRecorder::deviceClosed()
{
    m_wave.EndRewrite();
}

void TAudioRecorder::errorWhileInactive()
{
    // An open that failed leaves the wave valid and empty.
    if (m_wave.State() == TWaveStreamState::wssWriting)
        m_wave.EndRewrite();
}
