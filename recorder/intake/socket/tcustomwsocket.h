#pragma once

#include "recorder/intake/socket/hostlookup.h"
#include "recorder/intake/socket/socketstate.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>

// The base of the socket components: the socket handle and state, the receive buffer, address
// resolution, the shutdown of a socket and the error reporting with the Winsock codes and
// their Romanian texts (winsockerrors.h).
//
// The component never throws to its caller: every failure of a socket call sets LastError and
// calls OnError (when assigned) with the code and its text.
class TCustomWSocket : public QObject
{
    Q_OBJECT

public:
    using ErrorEvent = std::function<void(TCustomWSocket& sender, int error, const QString& msg)>;

    static constexpr int kReadBufferSize = 4096;
    using TReadBuffer = std::array<char, kReadBufferSize>;

    explicit TCustomWSocket(QObject* parent = nullptr);
    ~TCustomWSocket() override;

    // What the socket layer reports about itself: the version (1.1, as the Winsock library
    // granted it), its description and status, the most sockets this process may open and the
    // largest UDP datagram.
    QString Version() const { return m_version; }
    QString Description() const { return m_description; }
    QString SystemStatus() const { return m_systemStatus; }
    int MaxSockets() const { return m_maxSockets; }
    int MaxUDPSize() const { return m_maxUdpSize; }

    int LocalSocket() const { return m_localSocket; }
    TSocketState SocketState() const { return m_socketState; }
    int LastError() const { return m_lastError; }
    // The text of LastError.
    QString ErrorText() const;
    static QString ErrorText(int code);

    ErrorEvent OnError;

protected:
    // LastError := code; OnError when assigned.
    void SocketError(int code);

    // The port of a service name of the component's protocol or a decimal number (1 ...
    // 65535 and 0). A text that is neither is reported as WSAEINVAL and gives nullopt.
    std::optional<quint16> PortNumber(const QString& port);
    // A dotted IPv4 address (also the short forms inet_addr accepts); nullopt for a name.
    static std::optional<in_addr> NumericAddress(const QString& host);

    // Starts looking up a host name; `done` runs later from the event loop on this thread.
    // Starting another lookup or cancelling drops the pending one without calling it.
    void StartHostLookup(const QString& host, HostLookup::Done done);
    void CancelHostLookup() { m_lookup.reset(); }

    // Nothing when the handle is -1. Otherwise stops the notifications, shuts down sending
    // (a socket that is not connected is accepted), discards what is still queued for
    // reading, closes the socket and sets the handle to -1. A failure of the shutdown is
    // reported and leaves the handle as it was, so that the next close tries again.
    void ShutdownSocket(int& socket);
    // One receive of at most kReadBufferSize bytes into the receive buffer: the bytes received
    // (none when nothing is waiting or the peer has closed); errors other than would-block
    // are reported.
    QByteArray ReceiveData(int socket, int flags);

    // Stops the notifications of the socket; the components that watch a socket override it.
    virtual void StopNotifications() {}

    void setSocketState(TSocketState state) { m_socketState = state; }

    int m_localSocket = -1;

private:
    QString m_version;
    QString m_description;
    QString m_systemStatus;
    int m_maxSockets = 0;
    int m_maxUdpSize = 0;
    TReadBuffer m_readBuffer{};
    TSocketState m_socketState = TSocketState::ssNotStarted;
    int m_lastError = 0;
    std::unique_ptr<HostLookup> m_lookup;
};
