// The connection to the call-accounting server against a real listener on the loopback
// interface. The connection watch is driven by calling its tick; the tests wait only for the
// socket events that a tick or the peer brings about.
#include "recorder/archive/handoffqueues.h"
#include "recorder/base/eventlog.h"
#include "recorder/base/runningconfig.h"
#include "recorder/intake/callaccounting.h"
#include "tests/support/manualclock.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <sys/ioctl.h>

namespace {

constexpr int kWaitMs = 5000;
const QString kLine = QStringLiteral("^C_SMDR|1@|2024-03-14|2@|10:00:20|11@|2|12@|T1|13@|");

class CallAccountingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        config.orvaneAddress = QStringLiteral("127.0.0.1");
        config.portOrvane = QString::number(server.serverPort());
        texts[5] = QStringLiteral("connected");
        texts[6] = QStringLiteral("not connected");
        QObject::connect(&accounting, &CallAccounting::statusChanged,
                         [this](const QString& text) { status = text; });
    }

    // Waits for the recorder's connection and returns the server's end of it.
    std::unique_ptr<QTcpSocket> accepted()
    {
        if (!QTest::qWaitFor([&] { return server.hasPendingConnections(); }, kWaitMs))
            return nullptr;
        std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
        peer->setParent(nullptr);
        return peer;
    }
    bool waitForState(TSocketState state)
    {
        return QTest::qWaitFor([&] { return accounting.client().SocketState() == state; }, kWaitMs);
    }
    bool waitForPeriod(int ms)
    {
        return QTest::qWaitFor([&] { return accounting.Timer5().interval() == ms; }, kWaitMs);
    }

    QTcpServer server;
    ManualClock clock;
    RunningConfig config;
    MessageTexts texts;
    EventLog events{clock};
    HandOffQueues queues;
    CallAccounting accounting{config, texts, events, queues};
    QString status;
};

TEST_F(CallAccountingTest, OpenConnectsOnlyWithAHostAndAPortOtherThanZero)
{
    const struct
    {
        const char* name;
        bool listenerPort;
        const char* port;
        const char* host;
        bool connects;
    } cases[] = {
        {"the listener's port", true, "", "127.0.0.1", true},
        {"port 0", false, "0", "127.0.0.1", false},
        {"no port", false, "", "127.0.0.1", false},
        {"no host", true, "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CallAccounting fresh(config, texts, events, queues);
        config.portOrvane =
            c.listenerPort ? QString::number(server.serverPort()) : QString::fromLatin1(c.port);
        config.orvaneAddress = QString::fromLatin1(c.host);
        fresh.open();
        if (c.connects) {
            EXPECT_TRUE(accepted());
        } else {
            // Not even a socket: the client is never opened.
            EXPECT_EQ(fresh.client().SocketState(), TSocketState::ssClosed);
            EXPECT_EQ(fresh.client().LocalSocket(), -1);
        }
    }
}

TEST_F(CallAccountingTest, TheWatchRunsAfter10sThenEvery60sAnd30sAfterAnErrorOrAClose)
{
    accounting.enableTimer5();
    EXPECT_TRUE(accounting.Timer5().isActive());
    EXPECT_EQ(accounting.Timer5().interval(), CallAccounting::kFirstPeriodMs);

    // Refused: nothing listens on the port.
    const quint16 port = server.serverPort();
    server.close();
    accounting.Timer5Timer();
    EXPECT_EQ(status, QStringLiteral("not connected 127.0.0.1:") + QString::number(port));
    EXPECT_EQ(accounting.Timer5().interval(), CallAccounting::kPeriodMs);
    ASSERT_TRUE(waitForPeriod(CallAccounting::kRetryPeriodMs)) << "an error: 30 s";

    // The next tick connects; while connected the watch only refreshes the status every 60 s.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, port));
    accounting.Timer5Timer();
    auto peer = accepted();
    ASSERT_TRUE(peer);
    ASSERT_TRUE(waitForState(TSocketState::ssConnected));
    EXPECT_EQ(status, QStringLiteral("connected 127.0.0.1:") + QString::number(port));
    accounting.Timer5Timer();
    EXPECT_EQ(accounting.Timer5().interval(), CallAccounting::kPeriodMs);
    EXPECT_EQ(accounting.client().SocketState(), TSocketState::ssConnected);

    // The server closes: shown at once, tried again 30 s later.
    peer->disconnectFromHost();
    ASSERT_TRUE(waitForPeriod(CallAccounting::kRetryPeriodMs)) << "a close: 30 s";
    EXPECT_TRUE(status.startsWith(QStringLiteral("not connected")));

    // The reconnection loses no line sent after it.
    accounting.Timer5Timer();
    peer = accepted();
    ASSERT_TRUE(peer);
    ASSERT_TRUE(waitForState(TSocketState::ssConnected));
    peer->write((kLine + QStringLiteral("\r\n")).toUtf8());
    ASSERT_TRUE(QTest::qWaitFor([&] { return queues.hasCallLines(); }, kWaitMs));
    EXPECT_EQ(queues.callLines(), QStringList{kLine});
}

TEST_F(CallAccountingTest, TheCloseTakesWhatTheConnectionStillHoldsWithALastPartialLine)
{
    accounting.open();
    auto peer = accepted();
    ASSERT_TRUE(peer);
    ASSERT_TRUE(waitForState(TSocketState::ssConnected));
    const QString second = kLine + QStringLiteral("second");
    const QString partial = kLine + QStringLiteral("cut");
    // Sent while the recorder's event loop does not run, so none of it has been read yet;
    // more than one read takes.
    QByteArray sent;
    for (int i = 0; i < 100; ++i)
        sent += (kLine + QStringLiteral("\r\n")).toUtf8();
    sent += (second + QStringLiteral("\r\n") + partial).toUtf8();
    peer->write(sent);
    ASSERT_TRUE(peer->waitForBytesWritten(kWaitMs));
    // The bytes are in the recorder's socket: wait for them without running its event loop.
    int waiting = 0;
    for (int i = 0; i < kWaitMs / 10 && waiting < sent.size(); ++i) {
        QThread::msleep(10);
        ASSERT_EQ(::ioctl(accounting.client().LocalSocket(), FIONREAD, &waiting), 0);
    }
    ASSERT_EQ(waiting, sent.size());

    accounting.drainAtClose();
    EXPECT_EQ(accounting.client().SocketState(), TSocketState::ssClosed);
    EXPECT_FALSE(accounting.Timer5().isActive()) << "nothing connects again";
    ASSERT_EQ(queues.callLineCount(), 102);
    EXPECT_EQ(queues.callLines().at(100), second);
    EXPECT_EQ(queues.callLines().at(101), partial) << "the last line without its break";
}

} // namespace
