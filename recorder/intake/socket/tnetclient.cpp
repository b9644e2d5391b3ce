#include "recorder/intake/socket/tnetclient.h"

#include "recorder/intake/socket/winsockerrors.h"

#include <QPointer>
#include <QSocketNotifier>
#include <cerrno>
#include <exception>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Outcomes of a connection attempt that connect() may report at once on a non-blocking
// socket; they are delivered like the outcome of an attempt under way.
bool isConnectOutcome(int errnoValue)
{
    return errnoValue == ECONNREFUSED || errnoValue == ETIMEDOUT || errnoValue == ENETUNREACH ||
           errnoValue == EHOSTUNREACH;
}

// A notifier may be the sender of the signal being handled: disable it now, delete it later.
void dropNotifier(QSocketNotifier*& notifier)
{
    if (notifier == nullptr)
        return;
    notifier->setEnabled(false);
    notifier->disconnect();
    notifier->deleteLater();
    notifier = nullptr;
}

} // namespace

TNetClient::TNetClient(QObject* parent) : TCustomWSocket(parent) {}

TNetClient::~TNetClient()
{
    OnError = nullptr;
    CancelHostLookup();
    Close();
}

template <typename Handler> void TNetClient::deliver(Handler handler)
{
    try {
        handler();
    } catch (const std::exception& failure) {
        qWarning("TCP client: an event handler failed: %s", failure.what());
    } catch (...) {
        qWarning("TCP client: an event handler failed");
    }
}

void TNetClient::Open()
{
    if (SocketState() != TSocketState::ssClosed)
        return;
    const std::optional<quint16> port = PortNumber(m_port);
    if (!port)
        return;
    if (const std::optional<in_addr> address = NumericAddress(m_host)) {
        connectTo(*address, *port);
        return;
    }
    setSocketState(TSocketState::ssOpen);
    StartHostLookup(m_host, [this, portNumber = *port](const HostLookupResult& result) {
        deliver([&] { lookupFinished(result, portNumber); });
    });
}

void TNetClient::lookupFinished(const HostLookupResult& result, quint16 port)
{
    if (result.error != 0) {
        setSocketState(TSocketState::ssClosed);
        SocketError(result.error);
        return;
    }
    connectTo(result.address, port);
}

void TNetClient::connectTo(in_addr address, quint16 port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        setSocketState(TSocketState::ssClosed);
        SocketError(winsock::fromErrno(errno));
        return;
    }
    m_localSocket = socket;
    m_immediateConnectErrno = 0;
    m_closeDelivered = false;

    // Until the connection is made only its outcome is watched; data and the peer's close
    // are watched from then on (DoConnect).
    m_writeNotifier = new QSocketNotifier(socket, QSocketNotifier::Write, this);
    connect(m_writeNotifier, &QSocketNotifier::activated, this,
            [this] { deliver([this] { socketWritable(); }); });
    m_readNotifier = new QSocketNotifier(socket, QSocketNotifier::Read, this);
    m_readNotifier->setEnabled(false);
    connect(m_readNotifier, &QSocketNotifier::activated, this,
            [this] { deliver([this] { socketReadable(); }); });

    int failure = 0;
    // Urgent data, should a server send any, is read with the rest of the stream.
    const int oobInline = 1;
    if (::setsockopt(socket, SOL_SOCKET, SO_OOBINLINE, &oobInline, sizeof oobInline) != 0) {
        failure = errno;
    } else {
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(port);
        peer.sin_addr = address;
        if (::connect(socket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
            if (isConnectOutcome(errno))
                m_immediateConnectErrno = errno;
            else if (errno != EINPROGRESS)
                failure = errno;
        }
    }
    if (failure != 0) {
        StopNotifications();
        ::close(socket);
        m_localSocket = -1;
        setSocketState(TSocketState::ssClosed);
        SocketError(winsock::fromErrno(failure));
        return;
    }
    setSocketState(TSocketState::ssOpen);
}

void TNetClient::Close()
{
    if (SocketState() == TSocketState::ssNotStarted || SocketState() == TSocketState::ssClosed)
        return;
    CancelHostLookup();
    ShutdownSocket(m_localSocket);
    if (m_localSocket == -1)
        setSocketState(TSocketState::ssClosed);
}

QByteArray TNetClient::ReadBytes()
{
    QByteArray bytes = ReceiveData(m_localSocket, 0);
    // Reading asks for the next read notification, as a Winsock receive does.
    if (m_readNotifier != nullptr && !m_closeDelivered)
        m_readNotifier->setEnabled(true);
    return bytes;
}

QByteArray TNetClient::DrainAndClose(qsizetype maxBytes)
{
    QByteArray drained;
    if (SocketState() == TSocketState::ssConnected) {
        StopNotifications();
        while (drained.size() < maxBytes) {
            const QByteArray bytes = ReceiveData(m_localSocket, 0);
            if (bytes.isEmpty())
                break;
            drained += bytes;
        }
    }
    Close();
    return drained;
}

QString TNetClient::Read()
{
    return QString::fromLocal8Bit(ReadBytes());
}

void TNetClient::StopNotifications()
{
    dropNotifier(m_readNotifier);
    dropNotifier(m_writeNotifier);
}

void TNetClient::socketWritable()
{
    if (SocketState() == TSocketState::ssClosed || m_writeNotifier == nullptr)
        return;
    // One connect notification per attempt.
    dropNotifier(m_writeNotifier);
    int outcome = m_immediateConnectErrno;
    m_immediateConnectErrno = 0;
    if (outcome == 0) {
        socklen_t length = sizeof outcome;
        if (::getsockopt(m_localSocket, SOL_SOCKET, SO_ERROR, &outcome, &length) != 0)
            outcome = errno;
    }
    DoConnect(m_localSocket, outcome == 0 ? 0 : winsock::fromErrno(outcome));
}

void TNetClient::socketReadable()
{
    if (SocketState() == TSocketState::ssClosed || m_readNotifier == nullptr)
        return;
    // Readable means data, or the peer's close (end of stream or a reset) once all data has
    // been read.
    char probe = 0;
    const ssize_t waiting = ::recv(m_localSocket, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    if (waiting < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    // Read notifications pause until the handler reads; the close comes only once.
    m_readNotifier->setEnabled(false);
    if (waiting > 0) {
        DoRead(m_localSocket, 0);
        return;
    }
    m_closeDelivered = true;
    DoClose(m_localSocket, waiting == 0 ? 0 : winsock::fromErrno(errno));
}

void TNetClient::DoConnect(int socket, int error)
{
    if (error != 0) {
        // The state stays ssOpen: the owner closes before opening again.
        SocketError(error);
        return;
    }
    m_readNotifier->setEnabled(true);
    const QPointer<TNetClient> alive(this);
    if (OnConnect)
        OnConnect(*this, socket);
    // Connected only if the handler did not close (or destroy) the client meanwhile.
    if (alive && SocketState() == TSocketState::ssOpen && m_localSocket == socket)
        setSocketState(TSocketState::ssConnected);
}

void TNetClient::DoRead(int socket, int error)
{
    if (error != 0) {
        SocketError(error);
        return;
    }
    if (OnData)
        OnData(*this, socket);
}

void TNetClient::DoClose(int socket, int error)
{
    if (error == winsock::WSAENETDOWN) {
        SocketError(error);
        return;
    }
    const QPointer<TNetClient> alive(this);
    if (OnClose)
        OnClose(*this, socket);
    // The handler may have closed and opened again: close only the socket that was closed.
    if (alive && m_localSocket == socket)
        Close();
}
