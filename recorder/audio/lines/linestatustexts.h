#pragma once

#include <QString>

// The text ids of the line watch: its events and the status bar's indicators. Each event
// names the line (%1), its identifier (%2) and its device (%3).
namespace LineStatusTexts {

// "%4": the seconds without audio.
inline const QString kStalled = QStringLiteral("ID0700");
// "%4": the error text of the audio system.
inline const QString kDeviceError = QStringLiteral("ID0701");
// The device cannot be opened; it is tried again every 5 s.
inline const QString kUnavailable = QStringLiteral("ID0702");
// The device delivers audio again.
inline const QString kBack = QStringLiteral("ID0703");
inline const QString kRecording = QStringLiteral("ID0704");
inline const QString kListening = QStringLiteral("ID0705");
inline const QString kFailed = QStringLiteral("ID0706");
// The indicator's tooltip and accessible text: "%1" the line, "%2" its identifier, "%3" the
// status word.
inline const QString kIndicator = QStringLiteral("ID0707");
// The accessible name of the status bar's group of indicators.
inline const QString kIndicators = QStringLiteral("ID0708");

} // namespace LineStatusTexts
