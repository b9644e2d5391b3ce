// Runs the built call-accounting peer and talks to it as the recorder does: a TCP client on
// the loopback address that only receives.
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

const QString kPeer = QStringLiteral(CALVETRA_PROGRAM_DIR "/calvetra-callpeer");
constexpr int kWaitMs = 10000;

// A running peer on an ephemeral loopback port, ended when the test is done.
class Peer
{
public:
    explicit Peer(QStringList args)
    {
        args << QStringLiteral("--port") << QStringLiteral("0") << QStringLiteral("--exit-on-eof");
        m_process.start(kPeer, args);
        if (!m_process.waitForStarted(kWaitMs))
            return;
        const QByteArray first = stateLine();
        if (first.startsWith("listening 127.0.0.1:"))
            m_port = first.mid(first.lastIndexOf(':') + 1).toUShort();
    }
    ~Peer()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(kWaitMs))
            m_process.kill();
        m_process.waitForFinished(kWaitMs);
    }

    quint16 port() const { return m_port; }
    QProcess& process() { return m_process; }

    // Written through at once: the test waits on sockets, not on the process's event loop.
    void command(const QByteArray& line)
    {
        m_process.write(line + '\n');
        m_process.waitForBytesWritten(kWaitMs);
    }

    // The next line of standard output, empty when none comes in time.
    QByteArray stateLine()
    {
        const QDeadlineTimer deadline(kWaitMs);
        while (!m_process.canReadLine() && !deadline.hasExpired())
            m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        return m_process.readLine().trimmed();
    }

    bool connect(QTcpSocket& socket) const
    {
        socket.connectToHost(QStringLiteral("127.0.0.1"), m_port);
        return socket.waitForConnected(kWaitMs);
    }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

// The next `count` lines from the socket, line ends included; fewer when they do not come.
QList<QByteArray> receiveLines(QTcpSocket& socket, int count)
{
    QList<QByteArray> lines;
    const QDeadlineTimer deadline(kWaitMs);
    while (lines.size() < count && !deadline.hasExpired()) {
        if (!socket.canReadLine() &&
            !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            continue;
        while (lines.size() < count && socket.canReadLine())
            lines.append(socket.readLine());
    }
    return lines;
}

bool waitUntilDisconnected(QTcpSocket& socket)
{
    return socket.state() == QAbstractSocket::UnconnectedState ||
           socket.waitForDisconnected(kWaitMs);
}

// Field n of a call-detail line: the text between the first "|n@|" and the first "|n+1@|";
// nullopt when a tag is missing or out of order.
std::optional<QByteArray> field(const QByteArray& line, int n)
{
    const QByteArray open = '|' + QByteArray::number(n) + "@|";
    const QByteArray close = '|' + QByteArray::number(n + 1) + "@|";
    const qsizetype start = line.indexOf(open);
    const qsizetype end = line.indexOf(close);
    if (start < 0 || end < start + open.size())
        return std::nullopt;
    return line.mid(start + open.size(), end - start - open.size());
}

TEST(CallPeerTest, SendsTheFileToEachClientAndFollowsTheControlCommands)
{
    const QByteArray first = "^C_SMDR|1@|2024-03-14|2@|10:00:20|3@|0744111222|4@|105|5@|65|6@||"
                             "7@||8@||9@||10@||11@|2|12@|T1|13@|";
    const QByteArray second = "^C_SMDR|1@|2024-03-14|2@|10:02:00|3@|101|4@|102|5@|7|6@||7@||8@|"
                              "|9@||10@||11@|3|12@||13@|";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("calls.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One LF and one CR LF line: both go out with CR LF.
    file.write(first + '\n' + second + "\r\n");
    file.close();

    Peer peer({QStringLiteral("--file"), file.fileName()});
    ASSERT_NE(peer.port(), 0) << peer.process().readAllStandardError().constData();
    const QList<QByteArray> fileLines{first + "\r\n", second + "\r\n"};

    QTcpSocket client;
    ASSERT_TRUE(peer.connect(client));
    EXPECT_EQ(receiveLines(client, 2), fileLines);

    const QByteArray raw = "^C_SMDR|11@|4 malformed";
    peer.command("send " + raw);
    EXPECT_EQ(receiveLines(client, 1), QList<QByteArray>{raw + "\r\n"});

    peer.command("close");
    EXPECT_TRUE(waitUntilDisconnected(client));
    EXPECT_EQ(peer.stateLine(), "closed");
    QTcpSocket refused;
    EXPECT_FALSE(peer.connect(refused));
    EXPECT_EQ(refused.error(), QAbstractSocket::ConnectionRefusedError);

    peer.command("open");
    EXPECT_EQ(peer.stateLine(), "listening 127.0.0.1:" + QByteArray::number(peer.port()));
    QTcpSocket again;
    ASSERT_TRUE(peer.connect(again));
    EXPECT_EQ(receiveLines(again, 2), fileLines);

    peer.command("quit");
    ASSERT_TRUE(peer.process().waitForFinished(kWaitMs));
    EXPECT_EQ(peer.process().exitCode(), 0);
    const QByteArray log = peer.process().readAllStandardError();
    EXPECT_TRUE(log.contains(QByteArray("sent: " + first + '\n'))) << log.constData();
    EXPECT_TRUE(log.contains(QByteArray("sent: " + raw + '\n'))) << log.constData();
}

TEST(CallPeerTest, ScriptedCloseAndReopenKeepThePort)
{
    Peer peer({QStringLiteral("--close-after-ms"), QStringLiteral("300"),
               QStringLiteral("--reopen-after-ms"), QStringLiteral("300")});
    ASSERT_NE(peer.port(), 0);
    QTcpSocket client;
    ASSERT_TRUE(peer.connect(client));
    EXPECT_EQ(peer.stateLine(), "closed");
    EXPECT_TRUE(waitUntilDisconnected(client));
    EXPECT_EQ(peer.stateLine(), "listening 127.0.0.1:" + QByteArray::number(peer.port()));
    QTcpSocket again;
    EXPECT_TRUE(peer.connect(again));
}

struct GenerateCase
{
    const char* name;
    QStringList args;
    QList<QByteArray> extensions;
    QList<QByteArray> trunks;
    QList<QByteArray> types;
    int minDuration;
    int maxDuration;
    bool inTurn; // types, extensions and trunks follow their lists in order
};

TEST(CallPeerTest, GeneratedLinesFollowTheCallDetailFormat)
{
    const QList<GenerateCase> cases{
        {"in turn, all types",
         {QStringLiteral("--calls-per-second"), QStringLiteral("50"),
          QStringLiteral("--extensions"), QStringLiteral("101,102"), QStringLiteral("--trunks"),
          QStringLiteral("T1,T2,T3"), QStringLiteral("--types"), QStringLiteral("1,2,3"),
          QStringLiteral("--duration"), QStringLiteral("5-10")},
         {"101", "102"},
         {"T1", "T2", "T3"},
         {"1", "2", "3"},
         5,
         10,
         true},
        {"at random, fractional rate",
         {QStringLiteral("--calls-per-second"), QStringLiteral("12.5"), QStringLiteral("--order"),
          QStringLiteral("random"), QStringLiteral("--extensions"), QStringLiteral("105,106,107"),
          QStringLiteral("--trunks"), QStringLiteral("R9"), QStringLiteral("--types"),
          QStringLiteral("2,3"), QStringLiteral("--duration"), QStringLiteral("0-3600")},
         {"105", "106", "107"},
         {"R9"},
         {"2", "3"},
         0,
         3600,
         false},
    };
    constexpr int kCalls = 6;
    for (const GenerateCase& c : cases) {
        SCOPED_TRACE(c.name);
        Peer peer(QStringList{QStringLiteral("--generate"), QStringLiteral("--count"),
                              QString::number(kCalls)} +
                  c.args);
        ASSERT_NE(peer.port(), 0) << peer.process().readAllStandardError().constData();
        QTcpSocket client;
        ASSERT_TRUE(peer.connect(client));
        const QDateTime connectedAt = QDateTime::currentDateTime();
        const QList<QByteArray> lines = receiveLines(client, kCalls);
        const QDateTime receivedAt = QDateTime::currentDateTime();
        ASSERT_EQ(lines.size(), kCalls);

        for (qsizetype i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(lines[i].constData());
            ASSERT_TRUE(lines[i].startsWith("^C_SMDR|1@|"));
            ASSERT_TRUE(lines[i].endsWith("|13@|\r\n"));
            for (int n = 1; n <= 12; ++n)
                ASSERT_TRUE(field(lines[i], n)) << "field " << n;
            for (int n = 6; n <= 10; ++n)
                EXPECT_EQ(*field(lines[i], n), "") << "field " << n;

            const QByteArray type = *field(lines[i], 11);
            const QByteArray trunk = *field(lines[i], 12);
            const bool incoming = type == "2";
            const QByteArray extension = *field(lines[i], incoming ? 4 : 3);
            const QByteArray otherParty = *field(lines[i], incoming ? 3 : 4);
            EXPECT_TRUE(c.types.contains(type));
            EXPECT_TRUE(c.trunks.contains(trunk));
            EXPECT_TRUE(c.extensions.contains(extension));
            if (type == "3")
                EXPECT_TRUE(c.extensions.contains(otherParty));
            else
                EXPECT_EQ(otherParty.size(), 10);
            if (c.inTurn) {
                EXPECT_EQ(type, c.types[i % c.types.size()]);
                EXPECT_EQ(extension, c.extensions[i % c.extensions.size()]);
                EXPECT_EQ(trunk, c.trunks[i % c.trunks.size()]);
            }

            // A finished call: it started its duration before it was sent.
            const QDate date =
                QDate::fromString(QString::fromLatin1(*field(lines[i], 1)), u"yyyy-MM-dd");
            const QTime time =
                QTime::fromString(QString::fromLatin1(*field(lines[i], 2)), u"hh:mm:ss");
            ASSERT_TRUE(date.isValid() && time.isValid());
            bool numeric = false;
            const int duration = field(lines[i], 5)->toInt(&numeric);
            ASSERT_TRUE(numeric);
            EXPECT_GE(duration, c.minDuration);
            EXPECT_LE(duration, c.maxDuration);
            const QDateTime end = QDateTime(date, time).addSecs(duration);
            EXPECT_GE(end, connectedAt.addSecs(-2));
            EXPECT_LE(end, receivedAt.addSecs(1));
        }

        // --count ends the peer by itself.
        EXPECT_TRUE(peer.process().waitForFinished(kWaitMs));
        EXPECT_EQ(peer.process().exitCode(), 0);
    }
}

TEST(CallPeerTest, RefusesOptionsOutsideItsLimits)
{
    const QList<std::pair<QStringList, QByteArray>> cases{
        {{QStringLiteral("--listen"), QStringLiteral("192.0.2.1")}, "not a loopback address"},
        {{QStringLiteral("--listen"), QStringLiteral("localhost-ish")}, "not a numeric"},
        {{QStringLiteral("--generate"), QStringLiteral("--calls-per-second"),
          QStringLiteral("1001")},
         "--calls-per-second must be"},
        {{QStringLiteral("--generate"), QStringLiteral("--duration"), QStringLiteral("10-5")},
         "MIN is greater than MAX"},
        {{QStringLiteral("--generate"), QStringLiteral("--types"), QStringLiteral("1,4")},
         "--types takes"},
        {{QStringLiteral("--generate"), QStringLiteral("--extensions"), QStringLiteral("10|1")},
         "holds '|'"},
        {{QStringLiteral("--generate"), QStringLiteral("--count"), QStringLiteral("0")},
         "--count must be"},
        {{QStringLiteral("--file"), QStringLiteral("calls.txt"), QStringLiteral("--repeat")},
         "--repeat needs --interval-ms"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        QProcess process;
        process.start(kPeer, args + QStringList{QStringLiteral("--port"), QStringLiteral("0")});
        ASSERT_TRUE(process.waitForFinished(kWaitMs));
        EXPECT_EQ(process.exitCode(), 2);
        EXPECT_EQ(process.readAllStandardOutput(), "");
        const QByteArray error = process.readAllStandardError();
        EXPECT_TRUE(error.contains(message)) << error.constData();
    }
}

} // namespace
