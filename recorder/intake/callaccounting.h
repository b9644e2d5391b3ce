#pragma once

#include "recorder/intake/callintake.h"
#include "recorder/intake/linereceiver.h"
#include "recorder/intake/socket/tnetclient.h"

#include <QObject>
#include <QTimer>

class RecorderCore;
class RecordingArchive;

// The connection to the call-accounting server and what arrives over it: received text is
// cut into lines for the queue pump, which hands each to the call intake; recordings of call
// lines are matched with the calls already stored. The connection timer keeps the connection
// up (30 s after a close or an error, then every 60 s) and refreshes the status panel.
class CallAccounting : public QObject
{
    Q_OBJECT

public:
    static constexpr int kFirstPeriodMs = 10000;
    static constexpr int kPeriodMs = 60000;
    static constexpr int kRetryPeriodMs = 30000;
    // About three hours of lines at the pump's pace of ten a second.
    static constexpr qsizetype kMaxQueuedLines = 100000;

    CallAccounting(RecorderCore& core, RecordingArchive& archive, QObject* parent = nullptr);

    TNetClient& client() { return m_client; }
    CallIntake& intake() { return m_intake; }
    QTimer& Timer5() { return m_Timer5; }

    // Start-up: connects when host and port are set and the port is not "0".
    void open();
    void Timer5Timer();

private:
    bool connectionConfigured() const;
    void showStatus(bool connected);
    void ClientSocket1Connect();
    void ClientSocket1Close();
    void ClientSocket1Error();
    void ClientSocket1Data();

    RecorderCore& m_core;
    RecordingArchive& m_archive;
    CallIntake m_intake;
    TNetClient m_client;
    LineReceiver m_receiver;
    QTimer m_Timer5;
};
