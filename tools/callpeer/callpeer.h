#pragma once

#include "tools/callpeer/callgenerator.h"
#include "tools/callpeer/peeroptions.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTimer>

class QTcpSocket;

// The call-accounting side of the connection: a listener whose clients receive call-detail
// lines from a file, from the generator or from the "send" command, and that can be closed
// and opened again to exercise the recorder's reconnection.
class CallPeer : public QObject
{
    Q_OBJECT

public:
    CallPeer(const PeerOptions& options, QList<QByteArray> fileLines, QObject* parent = nullptr);

    // Listens for the first time; false (with the reason on standard error) when it cannot.
    bool start();

    // One command line from standard input: close, open, send LINE or quit.
    void handleCommand(const QByteArray& command);
    void handleEndOfInput();

Q_SIGNALS:
    void finished(int exitCode);

private:
    bool openListener();
    void closeListener();
    void acceptClients();
    void dropClient(QTcpSocket* client);
    void forgetClient(QTcpSocket* client);
    void updateGeneration();

    void playFileTo(QTcpSocket* client);
    void sendNextFileLine(QTcpSocket* client);
    void sendGeneratedCall();
    void sendRawLine(const QByteArray& line);
    bool countLimitReached() const;
    void countCallLine();

    void quit();
    void finishWhenClientsAreGone();

    const PeerOptions& m_options;
    const QList<QByteArray> m_fileLines;
    CallGenerator m_generator;
    QTcpServer m_server;
    quint16 m_port = 0;
    QList<QTcpSocket*> m_clients;
    QHash<QTcpSocket*, qsizetype> m_nextFileLine;
    QTimer m_generationTimer;
    QTimer m_reopenTimer;
    int m_callLinesSent = 0;
    bool m_quitting = false;
    bool m_finished = false;
};
