#pragma once

#include "recorder/instance/guardmessage.h"
#include "recorder/instance/instanceplace.h"

#include <QList>
#include <QLocalServer>
#include <QObject>
#include <QString>

class QLocalSocket;

// A message endpoint of the guard: a local socket "ep-<16 hexadecimal digits>" in the private
// folder, listening from creation until destruction, open to this user alone. Messages are
// posted, never waited for: post() returns at once, and a post to an endpoint that is gone is
// dropped with a warning. Received lines are checked and bounded: a message that is not of the
// guard's form is dropped; a peer that sends no whole line within kReadTimeoutMs is dropped,
// and of more than kMaxConnections peers at once the one connected longest is dropped, so that
// idle peers never keep a probe out.
class MessageEndpoint : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxConnections = 16;
    static constexpr int kReadTimeoutMs = 2000;

    explicit MessageEndpoint(const InstancePlace& place, QObject* parent = nullptr);
    ~MessageEndpoint() override;

    // The endpoint's name; empty when it could not listen (listenError() says why).
    QString name() const { return m_name; }
    QString listenError() const { return m_listenError; }

    // Posts `message` to the endpoint `target` of the same private folder. Nothing is posted
    // to an empty or malformed name.
    void post(const QString& target, const GuardMessage& message);

    // Removes the endpoints of `place`'s folder that nobody listens on any more (left by a
    // process that died): sockets "ep-*" of this user whose connection is refused. Live
    // endpoints, of this or other program folders, stay. Returns how many were removed.
    static int removeStaleEndpoints(const InstancePlace& place);

Q_SIGNALS:
    // A well-formed message arrived (of any number and code; the receiver filters).
    void received(const GuardMessage& message);
    // A post to `target` found no endpoint listening there (refused or gone): known at once,
    // without waiting for an answer.
    void targetUnreachable(const QString& target);

private:
    void acceptConnections();
    void readFrom(QLocalSocket* socket);
    void forget(QLocalSocket* socket);

    QString m_directory;
    QString m_name;
    QString m_listenError;
    QLocalServer m_server;
    // The peers being read, the one connected longest first.
    QList<QLocalSocket*> m_peers;
};
