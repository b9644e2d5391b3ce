// The guard's handshake over real local sockets, its timeline driven by the manual clock.
#include "recorder/instance/endpointentry.h"
#include "recorder/instance/instancecheck.h"
#include "recorder/instance/messageendpoint.h"
#include "tests/support/manualclock.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int kExchangeMs = 5000; // bound for a handshake over local sockets to complete

// A socket file as a killed process leaves it: bound, and nobody listening any more.
bool leaveDeadSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

class GuardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        place = InstancePlace::inDirectory(root.path() + QStringLiteral("/guard"),
                                           QStringLiteral("/opt/calvetra/"), &error);
        ASSERT_TRUE(place.isValid()) << qPrintable(error);
    }

    std::unique_ptr<TAppDubluServer> makeServer()
    {
        auto server = std::make_unique<TAppDubluServer>(place);
        server->IDApp = InstanceCheck::kIDApp;
        server->NumeApp = InstanceCheck::kNumeApp;
        EXPECT_FALSE(server->AppHandle().isEmpty()) << qPrintable(server->endpointError());
        return server;
    }

    EndpointEntry key() const { return EndpointEntry(place, InstanceCheck::kIDApp); }
    std::optional<QString> registered() const { return key().read(InstanceCheck::kNumeApp); }

    // Runs the wait as the wait window does: shown, then each Timer1 tick when its interval has
    // passed on the clock. `between` runs before each tick (the message loop meanwhile).
    // Returns the progress shown after each tick.
    std::vector<int> runWait(InstanceWait& wait, const std::function<void()>& between = {})
    {
        std::vector<int> progress;
        wait.FormShow();
        while (wait.isTimer1Active() && progress.size() < 10) {
            if (between)
                between();
            clock.advanceMs(wait.Timer1IntervalMs());
            wait.Timer1Timer();
            progress.push_back(wait.progress());
        }
        return progress;
    }

    QTemporaryDir root;
    InstancePlace place;
    ManualClock clock;
};

TEST_F(GuardTest, TheOwnerRegistersItselfAndItsSplashWaitsSixSecondsForItsOwnAnswer)
{
    auto server = makeServer();
    const QString own = server->AppHandle();
    EXPECT_EQ(InstanceCheck::registerOwner(*server), std::nullopt) << "nothing was registered";
    EXPECT_EQ(registered(), own);

    auto wait = InstanceCheck::begin(clock, place, *server);
    EXPECT_EQ(wait->client().RemAppHandle, own);
    QSignalSpy restored(server.get(), &TAppDubluServer::restoreRequested);
    const auto progress = runWait(*wait, [&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return wait->client().AppRaspuns; }, kExchangeMs));
    });
    EXPECT_EQ(progress, std::vector<int>{34});
    EXPECT_EQ(wait->waitedMs(), 6000);
    EXPECT_FALSE(wait->client().dublat);
    EXPECT_EQ(restored.count(), 0) << "its own probe does not bring it to the front";

    server.reset();
    EXPECT_FALSE(key().exists(InstanceCheck::kNumeApp));
}

TEST_F(GuardTest, TheOwnerReplacesAnEntryLeftBehindAtOnce)
{
    // The lock is held by the owner, so whatever the entry names is gone: no probe, no wait.
    key().write(InstanceCheck::kNumeApp, QStringLiteral("ep-0123456789abcdef"));
    auto server = makeServer();
    EXPECT_EQ(InstanceCheck::registerOwner(*server), QStringLiteral("ep-0123456789abcdef"));
    EXPECT_EQ(registered(), server->AppHandle());
}

TEST_F(GuardTest, AnEndpointWithTwentyIdlePeersStillAnswersTheHandshake)
{
    auto first = makeServer();
    InstanceCheck::registerOwner(*first);
    QSignalSpy restored(first.get(), &TAppDubluServer::restoreRequested);
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < 20; ++i) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(place.directory + first->AppHandle());
        ASSERT_TRUE(idle.back()->waitForConnected(kExchangeMs));
    }
    QTest::qWait(50); // the endpoint takes them all in

    TAppDubluClient probe(place);
    probe.Start(first->AppHandle(), QString());
    EXPECT_TRUE(QTest::qWaitFor([&] { return probe.dublat; }, kExchangeMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return restored.count() == 1; }, kExchangeMs));

    // Peers that say nothing are dropped after the read timeout.
    const QLocalSocket& last = *idle.back();
    EXPECT_TRUE(QTest::qWaitFor([&] { return last.state() == QLocalSocket::UnconnectedState; },
                                MessageEndpoint::kReadTimeoutMs + kExchangeMs));
}

TEST_F(GuardTest, AProbeOfAnEndpointNobodyListensOnIsKnownAtOnce)
{
    ASSERT_TRUE(leaveDeadSocket(place.directory + QStringLiteral("ep-dead")));
    TAppDubluClient probe(place);
    // A socket file whose process died refuses; a name without a file is not found.
    for (const char* gone : {"ep-dead", "ep-missing"}) {
        SCOPED_TRACE(gone);
        probe.Start(QString::fromLatin1(gone), QString());
        EXPECT_TRUE(QTest::qWaitFor([&] { return probe.RemoteGone; }, kExchangeMs));
        EXPECT_FALSE(probe.AppRaspuns);
    }
}

TEST_F(GuardTest, StaleEndpointSocketsAreRemovedAndLiveOnesKept)
{
    auto live = makeServer();
    const QString stale = place.directory + QStringLiteral("ep-stale");
    ASSERT_TRUE(leaveDeadSocket(stale));
    // Other files of the folder are no endpoints.
    QFile other(place.directory + QStringLiteral("ep-not-a-socket"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    EXPECT_EQ(MessageEndpoint::removeStaleEndpoints(place), 1);
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(place.directory + live->AppHandle()));
    EXPECT_TRUE(other.exists());
}

TEST_F(GuardTest, MessagesThatAreNotTheHandshakeAreIgnored)
{
    auto server = makeServer();
    QSignalSpy restored(server.get(), &TAppDubluServer::restoreRequested);
    TAppDubluClient idle(place); // has probed nobody
    QSignalSpy duplicate(&idle, &TAppDubluClient::OnDublura);

    const auto send = [&](const QString& endpoint, const QByteArray& bytes) {
        QLocalSocket s;
        s.connectToServer(place.directory + endpoint);
        ASSERT_TRUE(s.waitForConnected(kExchangeMs));
        s.write(bytes);
        s.waitForBytesWritten(kExchangeMs);
        s.waitForDisconnected(200);
    };
    const struct
    {
        const char* name;
        QByteArray bytes;
    } toServer[] = {
        {"another message number", "1148 14 0\n"},
        {"an unknown code", "1147 15 0\n"},
        {"no line break", "1147 14 0"},
        {"a parameter that is a path", "1147 14 ../x\n"},
        {"extra fields", "1147 14 0 0\n"},
        {"a line beyond the bound", "1147 14 " + QByteArray(500, 'e') + '\n'},
    };
    for (const auto& c : toServer) {
        SCOPED_TRACE(c.name);
        send(server->AppHandle(), c.bytes);
    }
    // An answer nobody asked for.
    send(idle.AppHandle(), "1147 13 0\n");
    // Then a real code 14: everything before it was dropped, and it still gets through.
    send(server->AppHandle(), "1147 14 0\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return restored.count() > 0; }, kExchangeMs));
    EXPECT_EQ(restored.count(), 1);
    EXPECT_FALSE(idle.dublat);
    EXPECT_FALSE(idle.AppRaspuns);
    EXPECT_EQ(duplicate.count(), 0);
}

TEST(GuardMessageTest, EncodesAndDecodesTheHandshakeLine)
{
    const GuardMessage probe{GuardMessage::kNumber, GuardMessage::Probe, QStringLiteral("ep-1")};
    EXPECT_EQ(probe.encode(), "1147 10 ep-1\n");
    const auto back = GuardMessage::decode(probe.encode());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->code, 10);
    EXPECT_EQ(back->firstParameter, QStringLiteral("ep-1"));
    EXPECT_EQ(GuardMessage({GuardMessage::kNumber, GuardMessage::ProbeAnswer, {}}).encode(),
              "1147 11 0\n");
    for (const char* bad :
         {"", "1147", "1147 x 0", "a 10 0", "1147 10 /tmp/x", "1147 10 .hidden"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(GuardMessage::decode(bad));
    }
}

} // namespace
