#pragma once

#include "tools/callpeer/calldetailline.h"

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Upper limits of the options; every loop of the peer is bounded by one of them.
namespace PeerLimits {
inline constexpr double kMinCallsPerSecond = 0.001;
inline constexpr double kMaxCallsPerSecond = 1000.0;
inline constexpr int kMaxCount = 1'000'000;
inline constexpr int kMaxIntervalMs = 3'600'000;
inline constexpr int kMaxScriptDelayMs = 86'400'000;
inline constexpr int kMaxDurationSeconds = 36'000;
inline constexpr int kMaxListEntries = 100;
inline constexpr int kMaxNameLength = 32;
inline constexpr int kMaxFileLines = 100'000;
inline constexpr int kMaxLineBytes = 4096;
inline constexpr int kMaxClients = 16;
} // namespace PeerLimits

enum class PeerMode
{
    CommandsOnly, // lines only from the "send" command
    File,
    Generate,
};

enum class PickOrder
{
    InTurn,
    Random,
};

struct PeerOptions
{
    QHostAddress listenAddress{QHostAddress::LocalHost};
    quint16 port = 1352;

    PeerMode mode = PeerMode::CommandsOnly;

    QString file;
    int intervalMs = 0;
    bool repeat = false;

    double callsPerSecond = 1.0;
    QStringList extensions{QStringLiteral("101"), QStringLiteral("102")};
    QStringList trunks{QStringLiteral("T1"), QStringLiteral("T2")};
    QList<CallType> types{CallType::Outgoing, CallType::Incoming, CallType::Internal};
    PickOrder order = PickOrder::InTurn;
    int minDurationSeconds = 5;
    int maxDurationSeconds = 120;
    std::optional<quint32> seed;

    int count = 0; // 0: no limit
    int closeAfterMs = 0;
    int reopenAfterMs = 0;
    bool exitOnEof = false;
};

// The parsed command line, or the usage text to print, or the reason it was refused.
struct PeerOptionsResult
{
    PeerOptions options;
    QString helpText; // not empty: print it and end successfully
    QString error;    // not empty: print it and end with a usage error
};

PeerOptionsResult parsePeerOptions(const QStringList& arguments);
