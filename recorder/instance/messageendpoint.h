#pragma once

#include "recorder/instance/guardmessage.h"
#include "recorder/instance/instanceplace.h"

#include <QLocalServer>
#include <QObject>
#include <QString>

class QLocalSocket;

// A message endpoint of the guard: a local socket "ep-<16 hexadecimal digits>" in the private
// folder, listening from creation until destruction, open to this user alone. Messages are
// posted, never waited for: post() returns at once, and a post to an endpoint that is gone is
// dropped with a warning. Received lines are checked and bounded: a message that is not of the
// guard's form is dropped, and at most kMaxConnections peers are read at once.
class MessageEndpoint : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxConnections = 16;

    explicit MessageEndpoint(const InstancePlace& place, QObject* parent = nullptr);
    ~MessageEndpoint() override;

    // The endpoint's name; empty when it could not listen (listenError() says why).
    QString name() const { return m_name; }
    QString listenError() const { return m_listenError; }

    // Posts `message` to the endpoint `target` of the same private folder. Nothing is posted
    // to an empty or malformed name.
    void post(const QString& target, const GuardMessage& message);

Q_SIGNALS:
    // A well-formed message arrived (of any number and code; the receiver filters).
    void received(const GuardMessage& message);

private:
    void acceptConnections();
    void readFrom(QLocalSocket* socket);

    QString m_directory;
    QString m_name;
    QString m_listenError;
    QLocalServer m_server;
    int m_openConnections = 0;
};
