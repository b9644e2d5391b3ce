#pragma once

#include <QString>
#include <stdexcept>

// Base of the wave device layer's exceptions.
class EWaveAudioError : public std::runtime_error
{
public:
    explicit EWaveAudioError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// A call into the audio system failed and no OnError handler took the error. The message is
// the audio system's text for the code (empty if it has none).
class EWaveAudioSysError : public EWaveAudioError
{
public:
    EWaveAudioSysError(int code, const QString& message) : EWaveAudioError(message), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};

// An operation was refused in the device's current state.
class EWaveAudioInvalidOperation : public EWaveAudioError
{
public:
    using EWaveAudioError::EWaveAudioError;
};

// The texts of the refused operations (the misspellings are the product's own texts).
namespace WaveAudioText {
inline const QString AlreadyOpen = QStringLiteral("Device is aleardy open");
inline const QString AlreadyClosed = QStringLiteral("Device is aleardy close");
inline const QString DeviceIdWhileOpen =
    QStringLiteral("DeviceID cannot be changed while device is open");
inline const QString FormatWhileOpen =
    QStringLiteral("Audio format cannot be changed while device is open");
} // namespace WaveAudioText
