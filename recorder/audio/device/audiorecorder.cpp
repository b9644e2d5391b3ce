#include "recorder/audio/device/audiorecorder.h"

#include "shared/guarded.h"

TAudioRecorder::TAudioRecorder(QObject* parent) : TWaveAudioIn(parent) {}

TAudioRecorder::~TAudioRecorder()
{
    shutdown();
}

void TAudioRecorder::captureStarting(const WaveFormatRecord& format)
{
    m_cutPending = false;
    // A wave left reading by its user must not keep the new run out.
    if (m_wave.State() != TWaveStreamState::wssReady)
        m_wave.Clear();
    m_wave.BeginRewrite(format);
}

qint64 TAudioRecorder::captureData(QByteArrayView samples)
{
    return m_wave.Write(samples.data(), samples.size());
}

bool TAudioRecorder::CutRun()
{
    if (!Active() || m_wave.State() != TWaveStreamState::wssWriting || !DeviceFormat())
        return false;
    if (deliveringBuffer())
        m_cutPending = true;
    else
        cutNow();
    return true;
}

void TAudioRecorder::bufferDelivered()
{
    if (!m_cutPending)
        return;
    m_cutPending = false;
    cutNow();
}

void TAudioRecorder::cutNow()
{
    if (m_wave.State() != TWaveStreamState::wssWriting || !DeviceFormat())
        return;
    m_wave.EndRewrite();
    // Shares the bytes; the new rewrite below lets go of them without a copy.
    const QByteArray ended = m_wave.image();
    m_wave.BeginRewrite(*DeviceFormat());
    if (OnRunCut) {
        guarded("handing out a cut run", [&] { OnRunCut(*this, ended); });
    }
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
