#include "recorder/intake/callaccounting.h"

#include "recorder/archive/handoffqueues.h"
#include "recorder/base/eventlog.h"
#include "recorder/base/runningconfig.h"
#include "shared/guarded.h"

CallAccounting::CallAccounting(const RunningConfig& config, const MessageTexts& texts,
                               EventLog& events, HandOffQueues& queues, QObject* parent)
    : QObject(parent), m_config(config), m_texts(texts), m_events(events), m_queues(queues)
{
    m_client.OnConnect = [this](TNetClient&, int) {
        ClientSocket1Connect();
    };
    m_client.OnClose = [this](TNetClient&, int) {
        ClientSocket1Close();
    };
    m_client.OnData = [this](TNetClient&, int) {
        ClientSocket1Data();
    };
    m_client.OnError = [this](TCustomWSocket&, int, const QString&) {
        ClientSocket1Error();
    };

    m_Timer5.setInterval(kFirstPeriodMs);
    connect(&m_Timer5, &QTimer::timeout, this, &CallAccounting::Timer5Timer);
}

void CallAccounting::enableTimer5()
{
    m_Timer5.start(kFirstPeriodMs);
}

bool CallAccounting::connectionConfigured() const
{
    const RunningConfig& c = m_config;
    return !c.portOrvane.isEmpty() && !c.orvaneAddress.isEmpty();
}

void CallAccounting::open()
{
    if (!connectionConfigured())
        return;
    m_client.SetPort(m_config.portOrvane);
    m_client.SetHost(m_config.orvaneAddress);
    if (m_config.portOrvane != u"0")
        m_client.Open();
}

void CallAccounting::refreshStatus()
{
    if (m_shownConnected)
        showStatus(*m_shownConnected);
}

void CallAccounting::showStatus(bool connected)
{
    m_shownConnected = connected;
    const RunningConfig& c = m_config;
    Q_EMIT statusChanged(messageText(m_texts, connected ? 5 : 6) + u' ' + c.orvaneAddress + u':' +
                         c.portOrvane);
}

void CallAccounting::Timer5Timer()
{
    guarded("connection watch", [this] {
        const bool connected = m_client.SocketState() == TSocketState::ssConnected;
        showStatus(connected);
        m_Timer5.setInterval(kPeriodMs);
        if (!connected) {
            m_client.Close();
            m_receiver.reset();
            open();
        }
    });
}

void CallAccounting::ClientSocket1Connect()
{
    showStatus(true);
}

void CallAccounting::ClientSocket1Close()
{
    showStatus(false);
    // A line cut off by the close never completes.
    m_receiver.reset();
    m_Timer5.start(kRetryPeriodMs);
}

void CallAccounting::ClientSocket1Error()
{
    m_Timer5.start(kRetryPeriodMs);
}

void CallAccounting::drainAtClose()
{
    m_Timer5.stop();
    auto received = m_receiver.receive(m_client.DrainAndClose(kMaxDrainBytes));
    const QString partial = m_receiver.takePartial();
    if (!partial.isEmpty())
        received.lines << partial;
    queueReceived(received);
}

void CallAccounting::ClientSocket1Data()
{
    // What waits is read in one go, up to kReadsPerData reads: the lines of all of them are
    // journaled with one flush to disk, so that a burst reaches the disk at its speed rather
    // than at one flush per 4096 bytes.
    LineReceiver::Result received;
    for (int i = 0; i < kReadsPerData; ++i) {
        const QByteArray bytes = m_client.ReadBytes();
        const auto part = m_receiver.receive(bytes);
        received.lines += part.lines;
        received.droppedLines += part.droppedLines;
        // A read that did not fill the buffer took all that waited.
        if (bytes.size() < TCustomWSocket::kReadBufferSize)
            break;
    }
    queueReceived(received);
}

void CallAccounting::queueReceived(const LineReceiver::Result& received)
{
    if (received.droppedLines > 0)
        m_events.Evenimente(
            m_events.text(QStringLiteral("ID0175"),
                          QStringLiteral("Call-detail line longer than %1 bytes dropped"),
                          {QString::number(LineReceiver::kMaxLineBytes)}));
    if (const int dropped = m_queues.queueCallLines(callDetailLinesOf(received.lines)))
        m_events.Evenimente(m_events.text(
            QStringLiteral("ID0176"),
            QStringLiteral("%1 call-detail lines dropped: %2 lines are waiting already"),
            {QString::number(dropped), QString::number(HandOffQueues::kMaxCallLines)}));
}
