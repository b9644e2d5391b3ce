#include "recorder/instance/messageendpoint.h"

#include "recorder/instance/endpointentry.h"

#include <QLocalSocket>
#include <QRandomGenerator>
#include <QVariant>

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
    // Closing the server removes its socket file: the endpoint is released.
    m_server.close();
}

void MessageEndpoint::acceptConnections()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        if (m_openConnections >= kMaxConnections) {
            qWarning("single-instance endpoint: too many peers at once, one dropped");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_openConnections;
        socket->setReadBufferSize(GuardMessage::kMaxBytes + 1);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            readFrom(socket);
            --m_openConnections;
            socket->deleteLater();
        });
        readFrom(socket);
    }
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
            [socket, target, code = message.code](QLocalSocket::LocalSocketError error) {
                // The peer closing after it has read the message is no failure.
                if (error != QLocalSocket::PeerClosedError)
                    qWarning("single-instance endpoint: posting code %d to %s: %s", code,
                             qPrintable(target), qPrintable(socket->errorString()));
                if (socket->state() == QLocalSocket::UnconnectedState)
                    socket->deleteLater();
            });
    socket->connectToServer(m_directory + target);
}
