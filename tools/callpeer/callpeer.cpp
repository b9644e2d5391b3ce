#include "tools/callpeer/callpeer.h"

#include "tools/callpeer/peerlog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTcpSocket>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// How long a dropped client may take to receive what is still queued for it.
constexpr int kDropGraceMs = 1000;
// How long "quit" waits for the clients to receive their last lines.
constexpr int kQuitGraceMs = 2000;

const QByteArray kLineEnd = QByteArrayLiteral("\r\n");

QByteArray endpoint(const QHostAddress& address, quint16 port)
{
    const QByteArray host = address.toString().toLatin1();
    const QByteArray shown =
        address.protocol() == QAbstractSocket::IPv6Protocol ? QByteArray('[' + host + ']') : host;
    return shown + ':' + QByteArray::number(port);
}

QByteArray clientName(const QTcpSocket* client)
{
    return endpoint(client->peerAddress(), client->peerPort());
}

} // namespace

CallPeer::CallPeer(const PeerOptions& options, QList<QByteArray> fileLines, QObject* parent)
    : QObject(parent), m_options(options), m_fileLines(std::move(fileLines)), m_generator(options),
      m_port(options.port)
{
    connect(&m_server, &QTcpServer::newConnection, this, &CallPeer::acceptClients);

    m_generationTimer.setTimerType(Qt::PreciseTimer);
    m_generationTimer.setInterval(
        std::max(1, static_cast<int>(std::lround(1000.0 / options.callsPerSecond))));
    connect(&m_generationTimer, &QTimer::timeout, this, &CallPeer::sendGeneratedCall);

    m_reopenTimer.setSingleShot(true);
    m_reopenTimer.setInterval(options.reopenAfterMs);
    connect(&m_reopenTimer, &QTimer::timeout, this, [this] {
        if (!m_server.isListening())
            openListener();
    });
}

bool CallPeer::start()
{
    if (!openListener())
        return false;
    if (m_options.closeAfterMs > 0)
        QTimer::singleShot(m_options.closeAfterMs, this, &CallPeer::closeListener);
    return true;
}

void CallPeer::handleCommand(const QByteArray& command)
{
    if (m_quitting)
        return;
    if (command == "close") {
        closeListener();
    } else if (command == "open") {
        if (m_server.isListening())
            printState("listening " + endpoint(m_server.serverAddress(), m_port));
        else
            openListener();
    } else if (command == "send" || command.startsWith("send ")) {
        sendRawLine(command.mid(5));
    } else if (command == "quit") {
        quit();
    } else if (!command.trimmed().isEmpty()) {
        printError("error: unknown command \"" + command.left(80) +
                   "\" (commands: close, open, send LINE, quit)");
    }
}

void CallPeer::handleEndOfInput()
{
    if (m_options.exitOnEof)
        quit();
}

bool CallPeer::openListener()
{
    m_reopenTimer.stop();
    if (!m_server.listen(m_options.listenAddress, m_port)) {
        printError("error: cannot listen on " + endpoint(m_options.listenAddress, m_port) + ": " +
                   m_server.errorString().toLocal8Bit());
        return false;
    }
    // With port 0 the system chose one; reopening uses the same.
    m_port = m_server.serverPort();
    printState("listening " + endpoint(m_server.serverAddress(), m_port));
    return true;
}

void CallPeer::closeListener()
{
    if (m_quitting)
        return;
    // The listener goes first, so that a dropped client that tries again at once is refused.
    m_server.close();
    const QList<QTcpSocket*> clients = m_clients;
    for (QTcpSocket* client : clients)
        dropClient(client);
    printState("closed");
    if (m_options.reopenAfterMs > 0)
        m_reopenTimer.start();
}

void CallPeer::acceptClients()
{
    while (QTcpSocket* client = m_server.nextPendingConnection()) {
        if (m_quitting || m_clients.size() >= PeerLimits::kMaxClients) {
            printError("refused client " + clientName(client) + ": at most " +
                       QByteArray::number(PeerLimits::kMaxClients) + " clients");
            client->abort();
            client->deleteLater();
            continue;
        }
        printError("client connected " + clientName(client));
        m_clients.append(client);
        connect(client, &QTcpSocket::disconnected, this, [this, client] { forgetClient(client); });
        // The peer only sends; whatever a client writes is read and dropped so that it
        // cannot fill the buffers.
        connect(client, &QTcpSocket::readyRead, client, [client] { client->readAll(); });
        updateGeneration();
        if (m_options.mode == PeerMode::File)
            playFileTo(client);
    }
}

void CallPeer::dropClient(QTcpSocket* client)
{
    // Lines already written still go out; a client that does not take them in time is cut.
    client->disconnectFromHost();
    if (client->state() != QAbstractSocket::UnconnectedState)
        QTimer::singleShot(kDropGraceMs, client, [client] { client->abort(); });
}

void CallPeer::forgetClient(QTcpSocket* client)
{
    if (!m_clients.removeOne(client))
        return;
    printError("client gone " + clientName(client));
    m_nextFileLine.remove(client);
    client->deleteLater();
    updateGeneration();
    if (m_quitting)
        finishWhenClientsAreGone();
}

void CallPeer::updateGeneration()
{
    // Calls are made only while someone listens, so that none is lost to an empty room and a
    // test with --count receives every call.
    const bool wanted = m_options.mode == PeerMode::Generate && !m_clients.isEmpty() &&
                        !m_quitting && !countLimitReached();
    if (wanted && !m_generationTimer.isActive())
        m_generationTimer.start();
    else if (!wanted)
        m_generationTimer.stop();
}

void CallPeer::playFileTo(QTcpSocket* client)
{
    m_nextFileLine.insert(client, 0);
    if (m_options.intervalMs == 0) {
        // All at once: the file is bounded and --repeat is refused without an interval.
        for (qsizetype i = 0; i < m_fileLines.size() && m_nextFileLine.contains(client); ++i)
            sendNextFileLine(client);
        return;
    }
    auto* pacing = new QTimer(client);
    pacing->setInterval(m_options.intervalMs);
    connect(pacing, &QTimer::timeout, client, [this, client, pacing] {
        if (m_nextFileLine.contains(client))
            sendNextFileLine(client);
        else
            pacing->stop();
    });
    sendNextFileLine(client);
    pacing->start();
}

void CallPeer::sendNextFileLine(QTcpSocket* client)
{
    auto position = m_nextFileLine.find(client);
    if (position == m_nextFileLine.end() || countLimitReached() || m_quitting)
        return;
    if (*position >= m_fileLines.size()) {
        if (!m_options.repeat) {
            m_nextFileLine.erase(position);
            return;
        }
        *position = 0;
    }
    const QByteArray& line = m_fileLines[*position];
    ++*position;
    client->write(line + kLineEnd);
    printError("sent: " + line);
    countCallLine();
    if (*position >= m_fileLines.size() && !m_options.repeat)
        m_nextFileLine.erase(position);
}

void CallPeer::sendGeneratedCall()
{
    if (m_clients.isEmpty() || countLimitReached() || m_quitting)
        return;
    const CallDetail call = m_generator.nextCall(QDateTime::currentDateTime());
    const QByteArray line = callDetailLine(call).toLatin1();
    for (QTcpSocket* client : std::as_const(m_clients))
        client->write(line + kLineEnd);
    printError("sent: " + line);
    countCallLine();
}

void CallPeer::sendRawLine(const QByteArray& line)
{
    if (m_clients.isEmpty()) {
        printError("not sent (no client): " + line);
        return;
    }
    for (QTcpSocket* client : std::as_const(m_clients))
        client->write(line + kLineEnd);
    printError("sent: " + line);
}

bool CallPeer::countLimitReached() const
{
    return m_options.count > 0 && m_callLinesSent >= m_options.count;
}

void CallPeer::countCallLine()
{
    ++m_callLinesSent;
    if (countLimitReached()) {
        printError("sent " + QByteArray::number(m_callLinesSent) + " call lines, ending");
        quit();
    }
}

void CallPeer::quit()
{
    if (m_quitting)
        return;
    m_quitting = true;
    m_generationTimer.stop();
    m_reopenTimer.stop();
    m_server.close();
    // The clients get what is queued for them, then the connection ends; after the grace
    // time the peer ends anyway.
    const QList<QTcpSocket*> clients = m_clients;
    for (QTcpSocket* client : clients)
        client->disconnectFromHost();
    QTimer::singleShot(kQuitGraceMs, this, [this] {
        const QList<QTcpSocket*> remaining = m_clients;
        for (QTcpSocket* client : remaining)
            client->abort();
        m_clients.clear();
        finishWhenClientsAreGone();
    });
    finishWhenClientsAreGone();
}

void CallPeer::finishWhenClientsAreGone()
{
    if (!m_clients.isEmpty() || m_finished)
        return;
    m_finished = true;
    // Queued, so that a caller in the middle of a socket signal returns first.
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT finished(0); }, Qt::QueuedConnection);
}
