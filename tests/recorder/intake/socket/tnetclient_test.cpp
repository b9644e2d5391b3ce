#include "recorder/intake/linereceiver.h"
#include "recorder/intake/socket/tnetclient.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <ostream>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kWaitMs = 10000;
// How long a test lets the event loop run to show that something does not happen.
constexpr int kQuietMs = 200;

QString stateName(TSocketState state)
{
    switch (state) {
    case TSocketState::ssNotStarted:
        return QStringLiteral("ssNotStarted");
    case TSocketState::ssClosed:
        return QStringLiteral("ssClosed");
    case TSocketState::ssConnected:
        return QStringLiteral("ssConnected");
    case TSocketState::ssListening:
        return QStringLiteral("ssListening");
    case TSocketState::ssOpen:
        return QStringLiteral("ssOpen");
    }
    return {};
}

// A loopback server and a client whose events are written down, each with the client's state
// at that moment. The data handler reads what is waiting, as the recorder's handler does: the
// bytes, reassembled into lines.
class NetClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        m_client = makeClient();
        m_client->SetHost(QStringLiteral("127.0.0.1"));
        m_client->SetPort(QString::number(m_server.serverPort()));
    }

    std::unique_ptr<TNetClient> makeClient()
    {
        auto client = std::make_unique<TNetClient>();
        client->OnConnect = [this](TNetClient& sender, int socket) {
            EXPECT_EQ(socket, sender.LocalSocket());
            note(QStringLiteral("connect"), sender);
        };
        client->OnData = [this](TNetClient& sender, int) {
            const QByteArray chunk = sender.ReadBytes();
            m_chunkSizes.push_back(chunk.size());
            m_received += chunk;
            m_lines += m_receiver.receive(chunk).lines;
        };
        client->OnClose = [this](TNetClient& sender, int) {
            note(QStringLiteral("close"), sender);
        };
        client->OnError = [this](TCustomWSocket& sender, int error, const QString& msg) {
            note(QStringLiteral("error %1 %2").arg(error).arg(msg), sender);
        };
        return client;
    }

    void note(const QString& event, const TCustomWSocket& sender)
    {
        m_events.append(event + u' ' + stateName(sender.SocketState()));
    }

    bool waitForState(TSocketState state)
    {
        return QTest::qWaitFor([&] { return m_client->SocketState() == state; }, kWaitMs);
    }

    bool waitForEvents(qsizetype count)
    {
        return QTest::qWaitFor([&] { return m_events.size() >= count; }, kWaitMs);
    }

    // The server's end of the client's connection.
    QTcpSocket* acceptPeer()
    {
        if (!QTest::qWaitFor([&] { return m_server.hasPendingConnections(); }, kWaitMs))
            return nullptr;
        return m_server.nextPendingConnection();
    }

    void connectClient()
    {
        m_client->Open();
        m_peer = acceptPeer();
        ASSERT_NE(m_peer, nullptr);
        ASSERT_TRUE(waitForState(TSocketState::ssConnected));
    }

    QTcpServer m_server;
    std::unique_ptr<TNetClient> m_client;
    QTcpSocket* m_peer = nullptr;
    QStringList m_events;
    QByteArray m_received;
    std::vector<qsizetype> m_chunkSizes;
    LineReceiver m_receiver;
    QStringList m_lines;
};

class NetClientHostTest : public NetClientTest, public ::testing::WithParamInterface<const char*>
{};

// The whole life of a connection, to a dotted address and to a name that has to be looked up.
TEST_P(NetClientHostTest, ConnectsReceivesInChunksAndClosesWithThePeer)
{
    m_client->SetHost(QString::fromLatin1(GetParam()));
    EXPECT_EQ(m_client->SocketState(), TSocketState::ssClosed);
    m_client->Open();
    EXPECT_EQ(m_client->SocketState(), TSocketState::ssOpen);
    EXPECT_TRUE(m_events.isEmpty()) << "events come from the event loop, not from Open";

    m_peer = acceptPeer();
    ASSERT_NE(m_peer, nullptr);
    ASSERT_TRUE(waitForState(TSocketState::ssConnected));
    EXPECT_EQ(m_events, QStringList{QStringLiteral("connect ssOpen")});

    // Open while connected starts nothing.
    m_client->Open();
    QTest::qWait(kQuietMs);
    EXPECT_FALSE(m_server.hasPendingConnections());
    EXPECT_EQ(m_client->SocketState(), TSocketState::ssConnected);

    // Nothing waiting: empty, and no error.
    EXPECT_TRUE(m_client->Read().isEmpty());
    EXPECT_TRUE(m_client->ReadBytes().isEmpty());
    EXPECT_EQ(m_client->LastError(), 0);

    // Several chunks, one of them larger than the receive buffer.
    QByteArray sent(3000, 'a');
    m_peer->write(sent);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_received.size() == sent.size(); }, kWaitMs));
    const QByteArray large = QByteArray(4096, 'b') + QByteArray(4096, 'c') + "tail";
    m_peer->write(large);
    sent += large;
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_received.size() == sent.size(); }, kWaitMs));
    EXPECT_EQ(m_received, sent);
    EXPECT_GE(m_chunkSizes.size(), 4u);
    for (const qsizetype size : m_chunkSizes)
        EXPECT_LE(size, TCustomWSocket::kReadBufferSize);

    // Data sent just before the close still arrives, and the close comes after it.
    m_peer->write("last line\r\n");
    m_peer->disconnectFromHost();
    ASSERT_TRUE(waitForState(TSocketState::ssClosed));
    EXPECT_TRUE(m_received.endsWith("last line\r\n"));
    EXPECT_EQ(m_events,
              (QStringList{QStringLiteral("connect ssOpen"), QStringLiteral("close ssConnected")}));
    EXPECT_EQ(m_client->LocalSocket(), -1);
}

INSTANTIATE_TEST_SUITE_P(Hosts, NetClientHostTest, ::testing::Values("127.0.0.1", "localhost"),
                         [](const auto& param) {
                             return std::string(param.index == 0 ? "DottedAddress" : "HostName");
                         });

const QByteArray kLineStart = "^C_SMDR|3@|";

struct SplitCase
{
    const char* name;
    QByteArray before; // what comes between kLineStart and the wide character
    QByteArray character;
    // The first write ends after this many bytes of the character, and the second is sent once
    // the first has been read; 0: the line goes in one write.
    qsizetype characterBytesInFirstWrite;
};

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const SplitCase& row, std::ostream* os)
{
    *os << row.name;
}

class NetClientSplitTest : public NetClientTest, public ::testing::WithParamInterface<SplitCase>
{};

// A character whose bytes arrive in two reads comes out whole from the bytes the client hands
// over, once they are reassembled into lines as the recorder does. The cut comes from two
// writes, or from a write longer than the receive buffer whose end falls inside the character.
TEST_P(NetClientSplitTest, CharacterCutBetweenReadsComesOutWhole)
{
    const SplitCase& c = GetParam();
    connectClient();
    const QByteArray line = kLineStart + c.before + c.character + " Bălan|4@|105|5@|";
    const QByteArray sent = line + "\r\n";
    const qsizetype characterAt = kLineStart.size() + c.before.size();

    if (c.characterBytesInFirstWrite > 0) {
        const qsizetype cut = characterAt + c.characterBytesInFirstWrite;
        m_peer->write(sent.left(cut));
        ASSERT_TRUE(m_peer->waitForBytesWritten(kWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_received.size() >= cut; }, kWaitMs));
        m_peer->write(sent.mid(cut));
    } else {
        // All of it is queued before the client's first receive.
        m_peer->write(sent);
        ASSERT_TRUE(m_peer->waitForBytesWritten(kWaitMs));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_received.endsWith("\r\n"); }, kWaitMs));

    EXPECT_EQ(m_received.toStdString(), sent.toStdString());
    qsizetype readEnd = 0;
    bool cutInside = false;
    for (const qsizetype size : m_chunkSizes) {
        readEnd += size;
        cutInside =
            cutInside || (readEnd > characterAt && readEnd < characterAt + c.character.size());
    }
    EXPECT_TRUE(cutInside) << "the character was not cut: " << m_chunkSizes.size() << " reads";
    EXPECT_EQ(m_lines, QStringList{QString::fromUtf8(line)});
}

// The filler that puts the character's first byte at `offset` of the line.
QByteArray fillerTo(qsizetype offset)
{
    return QByteArray(offset - kLineStart.size(), 'a');
}

INSTANTIATE_TEST_SUITE_P(
    Splits, NetClientSplitTest,
    ::testing::Values(SplitCase{"TwoByteAcrossWrites", "Ion ", "Ș", 1},
                      SplitCase{"ThreeByteAcrossWrites", "Ion ", "€", 2},
                      SplitCase{"FourByteAcrossWrites", "Ion ", "😀", 1},
                      SplitCase{"FourByteAcrossWritesLate", "Ion ", "😀", 3},
                      SplitCase{"TwoByteAcrossTheReadBuffer",
                                fillerTo(TCustomWSocket::kReadBufferSize - 1), "Ș", 0},
                      SplitCase{"ThreeByteAcrossTheReadBuffer",
                                fillerTo(TCustomWSocket::kReadBufferSize - 1), "€", 0},
                      SplitCase{"FourByteAcrossTheReadBuffer",
                                fillerTo(TCustomWSocket::kReadBufferSize - 2), "😀", 0}),
    [](const auto& row) { return std::string(row.param.name); });

// The text read decodes what one read received.
TEST_F(NetClientTest, ReadGivesTheReceivedText)
{
    QString text;
    m_client->OnData = [&](TNetClient& sender, int) {
        text += sender.Read();
    };
    connectClient();
    m_peer->write(QStringLiteral("Ștefan € 😀\r\n").toUtf8());
    ASSERT_TRUE(QTest::qWaitFor([&] { return text.endsWith(u'\n'); }, kWaitMs));
    EXPECT_EQ(text, QStringLiteral("Ștefan € 😀\r\n"));
}

TEST_F(NetClientTest, PeerResetRaisesCloseAndClosesTheClient)
{
    connectClient();
    // A linger time of 0 makes the server's close a reset.
    const linger abort{1, 0};
    ASSERT_EQ(::setsockopt(static_cast<int>(m_peer->socketDescriptor()), SOL_SOCKET, SO_LINGER,
                           &abort, sizeof abort),
              0);
    m_peer->close();
    ASSERT_TRUE(waitForState(TSocketState::ssClosed));
    EXPECT_EQ(m_events,
              (QStringList{QStringLiteral("connect ssOpen"), QStringLiteral("close ssConnected")}));
}

// The owner's Close ends the connection at once; data that was still waiting raises nothing.
TEST_F(NetClientTest, CloseByTheOwnerRaisesNoEvents)
{
    connectClient();
    m_peer->write("unread data\r\n");
    ASSERT_TRUE(m_peer->waitForBytesWritten(kWaitMs));
    m_client->Close();
    EXPECT_EQ(m_client->SocketState(), TSocketState::ssClosed);
    EXPECT_EQ(m_client->LocalSocket(), -1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_peer->state() == QAbstractSocket::UnconnectedState; }, kWaitMs));
    QTest::qWait(kQuietMs);
    EXPECT_EQ(m_events, QStringList{QStringLiteral("connect ssOpen")});
    EXPECT_TRUE(m_received.isEmpty());
}

TEST_F(NetClientTest, RefusedConnectionIsReportedAndRetriedAfterClose)
{
    // A port that is bound but not listening refuses connections, and nobody else can take
    // it while this socket holds it.
    const int reserved = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(reserved, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(reserved, reinterpret_cast<const sockaddr*>(&address), length), 0);
    ASSERT_EQ(::getsockname(reserved, reinterpret_cast<sockaddr*>(&address), &length), 0);
    m_client->SetPort(QString::number(ntohs(address.sin_port)));

    const QString refused = QStringLiteral("error 10061 Conectare refuzata ssOpen");
    m_client->Open();
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(m_events, QStringList{refused});
    EXPECT_EQ(m_client->SocketState(), TSocketState::ssOpen);
    EXPECT_EQ(m_client->LastError(), 10061);
    EXPECT_EQ(m_client->ErrorText(), QStringLiteral("Conectare refuzata"));

    // Still ssOpen: Open does nothing until the owner closes.
    m_client->Open();
    m_client->Close();
    EXPECT_EQ(m_client->SocketState(), TSocketState::ssClosed);
    m_client->Open();
    ASSERT_TRUE(waitForEvents(2));
    QTest::qWait(kQuietMs);
    EXPECT_EQ(m_events, (QStringList{refused, refused}));
    ::close(reserved);
}

TEST_F(NetClientTest, UnknownHostIsReportedFromTheEventLoop)
{
    m_client->SetHost(QStringLiteral("calvetra-no-such-host.invalid"));
    m_client->Open();
    // Open came back before the resolver answered.
    EXPECT_EQ(m_client->SocketState(), TSocketState::ssOpen);
    EXPECT_TRUE(m_events.isEmpty());

    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(m_events,
              QStringList{QStringLiteral("error 11001 Server-ul nu este gasit ssClosed")});
    EXPECT_EQ(m_client->SocketState(), TSocketState::ssClosed);
    EXPECT_EQ(m_client->LocalSocket(), -1);
}

TEST_F(NetClientTest, UnusablePortIsReportedAtOnce)
{
    m_client->SetPort(QStringLiteral("no-such-service"));
    m_client->Open();
    EXPECT_EQ(m_events, QStringList{QStringLiteral("error 10022 Argument invalid ssClosed")});
    EXPECT_EQ(m_client->SocketState(), TSocketState::ssClosed);
}

// A lookup dropped by Close must not finish the next connection's work: its answer (a failure
// here) would close the new connection or report an error for it.
TEST_F(NetClientTest, CloseDuringLookupDropsItsAnswer)
{
    m_client->SetHost(QStringLiteral("calvetra-no-such-host.invalid"));
    m_client->Open();
    // Without the event loop running, the answer can only be posted, not delivered: give the
    // resolver time for that, so that Close finds the answer already on its way.
    QThread::msleep(kQuietMs);
    m_client->Close();
    EXPECT_EQ(m_client->SocketState(), TSocketState::ssClosed);

    m_client->SetHost(QStringLiteral("127.0.0.1"));
    connectClient();
    QTest::qWait(kQuietMs);
    EXPECT_EQ(m_events, QStringList{QStringLiteral("connect ssOpen")});
    EXPECT_EQ(m_client->SocketState(), TSocketState::ssConnected);
}

// The answer of a lookup that outlives its client goes nowhere (run under ASan to see a use
// after free); the pause lets the answer be posted before the client goes.
TEST_F(NetClientTest, DestroyDuringLookupIsSafe)
{
    m_client->SetHost(QStringLiteral("localhost"));
    m_client->Open();
    QThread::msleep(kQuietMs);
    m_client.reset();
    QTest::qWait(kQuietMs);
    EXPECT_FALSE(m_server.hasPendingConnections());
    EXPECT_TRUE(m_events.isEmpty());
}

} // namespace
