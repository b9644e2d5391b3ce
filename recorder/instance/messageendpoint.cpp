#include "recorder/instance/messageendpoint.h"

#include "recorder/instance/endpointentry.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QTimer>
#include <QVariant>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Whether nobody listens on the socket file `path` any more: its connection is refused. A
// socket whose listener is alive but busy (its queue full, or the process stopped) is not
// stale.
bool isDeadSocket(const QByteArray& path)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), socklen_t(sizeof(address)));
    const int connectErrno = errno;
    ::close(fd);
    return connected != 0 && connectErrno == ECONNREFUSED;
}

} // namespace

MessageEndpoint::MessageEndpoint(const InstancePlace& place, QObject* parent)
    : QObject(parent), m_directory(place.directory)
{
    if (!place.isValid()) {
        m_listenError = QStringLiteral("no private folder");
        return;
    }
    const QString name = QStringLiteral("ep-%1").arg(QRandomGenerator::system()->generate64(), 16,
                                                     16, QLatin1Char('0'));
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.setMaxPendingConnections(kMaxConnections);
    if (!m_server.listen(m_directory + name)) {
        m_listenError = m_server.errorString();
        qWarning("single-instance endpoint: cannot listen at %s: %s",
                 qPrintable(m_directory + name), qPrintable(m_listenError));
        return;
    }
    m_name = name;
    connect(&m_server, &QLocalServer::newConnection, this, &MessageEndpoint::acceptConnections);
}

MessageEndpoint::~MessageEndpoint()
{
    // The peers' sockets (being read, or read and not yet deleted) go first, without telling
    // this endpoint about it.
    m_peers.clear();
    for (QLocalSocket* peer : m_server.findChildren<QLocalSocket*>()) {
        peer->disconnect(this);
        delete peer;
    }
    // Closing the server removes its socket file: the endpoint is released.
    m_server.close();
}

void MessageEndpoint::acceptConnections()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        if (m_peers.size() >= kMaxConnections) {
            // The newest peer is the likeliest to say something; the oldest has had its time.
            qWarning("single-instance endpoint: more than %d peers at once, the oldest dropped",
                     kMaxConnections);
            QLocalSocket* oldest = m_peers.takeFirst();
            oldest->setProperty("done", true);
            oldest->abort();
            oldest->deleteLater();
        }
        m_peers.append(socket);
        socket->setReadBufferSize(GuardMessage::kMaxBytes + 1);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            readFrom(socket);
            forget(socket);
        });
        // A peer that says nothing is not waited for.
        QTimer::singleShot(kReadTimeoutMs, socket, [this, socket] {
            if (!socket->property("done").toBool())
                qWarning("single-instance endpoint: a peer sent no message within %d ms, dropped",
                         kReadTimeoutMs);
            socket->setProperty("done", true);
            socket->abort();
            forget(socket);
        });
        readFrom(socket);
    }
}

void MessageEndpoint::forget(QLocalSocket* socket)
{
    if (m_peers.removeOne(socket))
        socket->deleteLater();
}

void MessageEndpoint::readFrom(QLocalSocket* socket)
{
    if (socket->property("done").toBool())
        return;
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > GuardMessage::kMaxBytes) {
            // No line break within the bound: not a message of the guard.
            socket->setProperty("done", true);
            socket->abort();
        }
        return;
    }
    const QByteArray line = socket->readLine(GuardMessage::kMaxBytes + 1);
    // One message per connection.
    socket->setProperty("done", true);
    socket->disconnectFromServer();
    if (const auto message = GuardMessage::decode(line))
        Q_EMIT received(*message);
}

void MessageEndpoint::post(const QString& target, const GuardMessage& message)
{
    if (!isEndpointName(target))
        return;
    auto* socket = new QLocalSocket(this);
    const QByteArray bytes = message.encode();
    connect(socket, &QLocalSocket::connected, socket, [socket, bytes] {
        socket->write(bytes);
        socket->disconnectFromServer(); // after the bytes are written
    });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::errorOccurred, socket,
            [this, socket, target, code = message.code](QLocalSocket::LocalSocketError error) {
                // The peer closing after it has read the message is no failure.
                if (error != QLocalSocket::PeerClosedError)
                    qWarning("single-instance endpoint: posting code %d to %s: %s", code,
                             qPrintable(target), qPrintable(socket->errorString()));
                if (error == QLocalSocket::ConnectionRefusedError ||
                    error == QLocalSocket::ServerNotFoundError)
                    Q_EMIT targetUnreachable(target);
                if (socket->state() == QLocalSocket::UnconnectedState)
                    socket->deleteLater();
            });
    socket->connectToServer(m_directory + target);
}

int MessageEndpoint::removeStaleEndpoints(const InstancePlace& place)
{
    if (!place.isValid())
        return 0;
    int removed = 0;
    const QStringList names =
        QDir(place.directory).entryList({QStringLiteral("ep-*")}, QDir::System | QDir::Hidden);
    for (const QString& name : names) {
        const QByteArray path = QFile::encodeName(place.directory + name);
        struct stat st = {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISSOCK(st.st_mode) ||
            st.st_uid != ::geteuid() || !isDeadSocket(path))
            continue;
        if (::unlink(path.constData()) == 0)
            ++removed;
    }
    return removed;
}
