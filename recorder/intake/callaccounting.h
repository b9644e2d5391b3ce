#pragma once

#include "recorder/base/messagetexts.h"
#include "recorder/intake/linereceiver.h"
#include "recorder/intake/socket/tnetclient.h"

#include <QObject>
#include <QTimer>
#include <optional>

class EventLog;
class HandOffQueues;
struct RunningConfig;

// The connection to the call-accounting server and what arrives over it: received text is
// cut into lines and queued for the queue pump, which hands each to the call intake. The
// connection timer keeps the connection up (30 s after a close or an error, then every 60 s)
// and refreshes the connection status.
class CallAccounting : public QObject
{
    Q_OBJECT

public:
    static constexpr int kFirstPeriodMs = 10000;
    static constexpr int kPeriodMs = 60000;
    static constexpr int kRetryPeriodMs = 30000;
    // The most reads one data event takes (64 KiB), so that one event never holds the event
    // loop long.
    static constexpr int kReadsPerData = 16;
    // The most the close reads from the connection (more than a socket buffers).
    static constexpr qsizetype kMaxDrainBytes = 16 * 1024 * 1024;

    CallAccounting(const RunningConfig& config, const MessageTexts& texts, EventLog& events,
                   HandOffQueues& queues, QObject* parent = nullptr);

    TNetClient& client() { return m_client; }
    QTimer& Timer5() { return m_Timer5; }

    // Start-up: connects when host and port are set and the port is not "0".
    void open();
    // Start-up: the connection watch starts with its first period.
    void enableTimer5();
    void Timer5Timer();
    // The close: stops reading, takes what the connection still holds, a last line without
    // its break included, queues it (which journals it) and closes the connection. The
    // connection watch stops too, so nothing connects again.
    void drainAtClose();
    // The last status shown again, in the message texts as they are now (a language change);
    // nothing before the first status.
    void refreshStatus();

Q_SIGNALS:
    // The connection status text for the status bar ("connected/not connected host:port").
    void statusChanged(const QString& text);

private:
    bool connectionConfigured() const;
    void showStatus(bool connected);
    void ClientSocket1Connect();
    void ClientSocket1Close();
    void ClientSocket1Error();
    void ClientSocket1Data();
    void queueReceived(const LineReceiver::Result& received);

    const RunningConfig& m_config;
    const MessageTexts& m_texts;
    EventLog& m_events;
    HandOffQueues& m_queues;
    TNetClient m_client;
    LineReceiver m_receiver;
    QTimer m_Timer5;
    std::optional<bool> m_shownConnected;
};
