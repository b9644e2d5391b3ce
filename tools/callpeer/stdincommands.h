#pragma once

#include <QByteArray>
#include <QObject>

class QSocketNotifier;

// Reads standard input without blocking the event loop and reports it line by line.
class StdinCommands : public QObject
{
    Q_OBJECT

public:
    explicit StdinCommands(QObject* parent = nullptr);

Q_SIGNALS:
    void lineReceived(const QByteArray& line);
    void endOfInput();

private:
    void readAvailable();
    static void reportLongLine();

    QSocketNotifier* m_notifier = nullptr;
    QByteArray m_pending;
    bool m_discardingLongLine = false;
};
