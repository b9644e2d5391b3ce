#include "recorder/intake/socket/tcustomwsocket.h"

#include "recorder/intake/socket/winsockerrors.h"

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <netdb.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The largest payload of an IPv4 UDP datagram.
constexpr int kMaxUdpPayload = 65507;
// Closing discards what the peer still sends, but not for ever: a peer that keeps sending
// must not hold the main thread.
constexpr int kMaxDiscardReads = 256;

int openFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur > static_cast<rlim_t>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(limit.rlim_cur);
}

} // namespace

TCustomWSocket::TCustomWSocket(QObject* parent)
    : QObject(parent), m_version(QStringLiteral("1.1")),
      m_description(QStringLiteral("POSIX sockets")), m_systemStatus(QStringLiteral("Running")),
      m_maxSockets(openFileLimit()), m_maxUdpSize(kMaxUdpPayload)
{
    // There is no socket library to start here: the layer is ready at once.
    m_socketState = TSocketState::ssClosed;
}

TCustomWSocket::~TCustomWSocket()
{
    m_lookup.reset();
    if (m_localSocket != -1)
        ::close(m_localSocket);
}

QString TCustomWSocket::ErrorText() const
{
    return winsock::errorText(m_lastError);
}

QString TCustomWSocket::ErrorText(int code)
{
    return winsock::errorText(code);
}

void TCustomWSocket::SocketError(int code)
{
    m_lastError = code;
    if (OnError)
        OnError(*this, code, ErrorText());
}

std::optional<quint16> TCustomWSocket::PortNumber(const QString& port)
{
    // Services are looked up for TCP, the only protocol the components speak.
    const QByteArray name = port.trimmed().toLatin1();
    if (!name.isEmpty()) {
        if (const servent* service = ::getservbyname(name.constData(), "tcp"))
            return ntohs(static_cast<quint16>(service->s_port));
    }
    bool ok = false;
    const uint number = port.trimmed().toUInt(&ok);
    if (ok && number <= 65535)
        return static_cast<quint16>(number);
    SocketError(winsock::WSAEINVAL);
    return std::nullopt;
}

std::optional<in_addr> TCustomWSocket::NumericAddress(const QString& host)
{
    in_addr address{};
    const QByteArray text = host.toLatin1();
    if (text.isEmpty() || ::inet_aton(text.constData(), &address) == 0)
        return std::nullopt;
    return address;
}

void TCustomWSocket::StartHostLookup(const QString& host, HostLookup::Done done)
{
    m_lookup = std::make_unique<HostLookup>(host, this, std::move(done));
}

void TCustomWSocket::ShutdownSocket(int& socket)
{
    if (socket == -1)
        return;
    StopNotifications();
    if (::shutdown(socket, SHUT_WR) != 0 && errno != ENOTCONN) {
        SocketError(winsock::fromErrno(errno));
        return;
    }
    for (int i = 0; i < kMaxDiscardReads; ++i) {
        if (::recv(socket, m_readBuffer.data(), m_readBuffer.size(), MSG_DONTWAIT) <= 0)
            break;
    }
    // close() releases the descriptor even when it reports an error (Linux): trying again
    // could close a descriptor that has since been given to someone else.
    const int rc = ::close(socket);
    const int closeErrno = errno;
    socket = -1;
    if (rc != 0)
        SocketError(winsock::fromErrno(closeErrno));
}

QByteArray TCustomWSocket::ReceiveData(int socket, int flags)
{
    if (socket == -1) {
        SocketError(winsock::WSAENOTSOCK);
        return {};
    }
    const ssize_t received =
        ::recv(socket, m_readBuffer.data(), m_readBuffer.size(), flags | MSG_DONTWAIT);
    if (received >= 0)
        return QByteArray(m_readBuffer.data(), static_cast<qsizetype>(received));
    if (errno != EAGAIN) // EWOULDBLOCK is the same value
        SocketError(winsock::fromErrno(errno));
    return {};
}
