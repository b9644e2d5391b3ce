#pragma once

#include "recorder/intake/socket/tcustomwsocket.h"

#include <QString>
#include <functional>

class QSocketNotifier;

// A TCP client for one host and port, over a non-blocking socket watched by QSocketNotifier.
// Nothing blocks: a host name is looked up on a worker thread, the connection is made in the
// background, and every event runs from the event loop of the thread that owns the client.
//
// A caller sets Host and Port, assigns the events and calls Open. The events come in this
// order: OnConnect once the connection is made (the state is still ssOpen inside it, and
// ssConnected right after); OnData each time data is waiting, until the peer closes; OnClose
// when the peer closes or resets the connection, after which the client closes itself
// (ssClosed). OnError reports every failure: a name that does not resolve (11001), a refused
// connection (10061), and so on.
//
// OnData is raised once for what is waiting; the handler takes it with ReadBytes or Read (at
// most 4096 bytes), and the next OnData comes when data is still or again waiting after that
// read. Data that is never read holds back the following events, the peer's close included.
//
// An exception thrown by an event handler is caught and logged; the client stays usable.
class TNetClient : public TCustomWSocket
{
    Q_OBJECT

public:
    using SocketEvent = std::function<void(TNetClient& sender, int socket)>;

    explicit TNetClient(QObject* parent = nullptr);
    // Closes the connection without raising events.
    ~TNetClient() override;

    // A dotted IPv4 address or a host name.
    QString Host() const { return m_host; }
    void SetHost(const QString& host) { m_host = host; }
    // A service name or a decimal number.
    QString Port() const { return m_port; }
    void SetPort(const QString& port) { m_port = port; }

    // Only in ssClosed: starts connecting to Host and Port; ssOpen while the name lookup and
    // the connection are under way. A port that is neither a service nor a number (10022) or
    // a socket that cannot be made is reported and the state stays ssClosed; so is a name
    // that does not resolve, once the lookup has answered. In any other state Open does
    // nothing: a client whose connection failed must be closed before it is opened again.
    void Open();
    // In ssOpen or ssConnected: drops a pending lookup, shuts the socket down and closes it
    // (ssClosed). Raises no OnClose.
    void Close();
    // The data waiting, at most 4096 bytes, as received; empty when nothing is waiting (a
    // failed receive is reported). A character of several bytes may be cut between two reads:
    // a reader of text decodes only what it has whole (LineReceiver does, line by line).
    QByteArray ReadBytes();
    // The last read before a close: stops the notifications, so nothing more is read, and
    // takes what the connection holds now, at most `maxBytes` (read 4096 bytes at a time until
    // nothing waits or the peer has closed), then closes it without raising OnClose. Empty
    // when the client is not connected (it is closed all the same).
    QByteArray DrainAndClose(qsizetype maxBytes);
    // ReadBytes decoded with the locale's encoding, each read on its own: a character cut
    // between two reads comes out as two replacement characters.
    QString Read();

    SocketEvent OnConnect;
    SocketEvent OnData;
    SocketEvent OnClose;

protected:
    void StopNotifications() override;

private:
    void lookupFinished(const HostLookupResult& result, quint16 port);
    void connectTo(in_addr address, quint16 port);
    // The notifications: the socket became writable (the connection attempt has an outcome)
    // or readable (data, or the peer's close).
    void socketWritable();
    void socketReadable();
    void DoConnect(int socket, int error);
    void DoRead(int socket, int error);
    void DoClose(int socket, int error);
    // Runs a notification; an exception from an event handler stops here.
    template <typename Handler> void deliver(Handler handler);

    QString m_host;
    QString m_port;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    // connect() can report the outcome of a loopback attempt at once; it is then delivered
    // as the connect notification, as for any other connection.
    int m_immediateConnectErrno = 0;
    // The peer's close was delivered: reading does not ask for notifications again.
    bool m_closeDelivered = false;
};
