#include "recorder/intake/callaccounting.h"

#include "recorder/archive/databaseconnections.h"
#include "recorder/archive/recordingarchive.h"
#include "recorder/core/recordercore.h"
#include "recorder/intake/callmatching.h"

CallAccounting::CallAccounting(RecorderCore& core, RecordingArchive& archive, QObject* parent)
    : QObject(parent), m_core(core), m_archive(archive), m_intake(core)
{
    archive.pump().adaugaapel = [this](const QString& line) {
        m_intake.adaugaapel(line);
    };
    archive.ingestion().setCallMatcher([&core](const QString& p1, const QString& p2,
                                               const QString& p3, const QString& p4,
                                               const QString& p5) {
        return CallMatching::cautaapel(core.connections().log3, core.repair(), core.paths(),
                                       core.config(), core.clock(), p1, p2, p3, p4, p5);
    });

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

    core.startup().add(StartupStep::ServerConnection, [this] { open(); });
    core.startup().add(StartupStep::EnableTimers, [this] { m_Timer5.start(kFirstPeriodMs); });
}

bool CallAccounting::connectionConfigured() const
{
    const RunningConfig& c = m_core.config();
    return !c.portOrvane.isEmpty() && !c.orvaneAddress.isEmpty();
}

void CallAccounting::open()
{
    if (!connectionConfigured())
        return;
    m_client.SetPort(m_core.config().portOrvane);
    m_client.SetHost(m_core.config().orvaneAddress);
    if (m_core.config().portOrvane != u"0")
        m_client.Open();
}

void CallAccounting::showStatus(bool connected)
{
    const RunningConfig& c = m_core.config();
    m_core.setStatusPanel(3, m_core.TextMesaje[connected ? 5 : 6] + u' ' + c.orvaneAddress + u':' +
                                 c.portOrvane);
}

void CallAccounting::Timer5Timer()
{
    try {
        const bool connected = m_client.SocketState() == TSocketState::ssConnected;
        showStatus(connected);
        m_Timer5.setInterval(kPeriodMs);
        if (!connected) {
            m_client.Close();
            m_receiver.reset();
            open();
        }
    } catch (const std::exception&) {
    }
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

void CallAccounting::ClientSocket1Data()
{
    const auto received = m_receiver.receive(m_client.Read().toUtf8());
    if (received.droppedLines > 0)
        m_core.Evenimente(QStringLiteral("call-detail line longer than %1 bytes dropped")
                              .arg(LineReceiver::kMaxLineBytes));
    if (const int dropped =
            queueCallDetailLines(m_core.SmdrLineQueue, received.lines, kMaxQueuedLines))
        m_core.Evenimente(QStringLiteral("%1 call-detail lines dropped: %2 lines wait already")
                              .arg(dropped)
                              .arg(kMaxQueuedLines));
    if (!received.lines.isEmpty() && m_archive.pump().period() == QueuePump::kIdlePeriodMs)
        m_archive.pump().setPeriod(1000);
}
