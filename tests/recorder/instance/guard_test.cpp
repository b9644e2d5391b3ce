// The guard's handshake over real local sockets, its timeline driven by the manual clock.
#include "recorder/instance/endpointentry.h"
#include "recorder/instance/instancecheck.h"
#include "recorder/instance/messageendpoint.h"
#include "tests/support/manualclock.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr int kExchangeMs = 5000; // bound for a handshake over local sockets to complete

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

TEST_F(GuardTest, AFirstRecorderAnswersItsOwnProbeGoesOnAfterSixSecondsAndRemovesItsEntryAtTheEnd)
{
    auto server = makeServer();
    const QString own = server->AppHandle();
    auto wait = InstanceCheck::begin(clock, place, *server);
    EXPECT_EQ(registered(), own) << "the missing value is created with its own endpoint";
    EXPECT_EQ(wait->client().RemAppHandle, own);

    QSignalSpy restored(server.get(), &TAppDubluServer::restoreRequested);
    const auto progress = runWait(*wait, [&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return wait->client().AppRaspuns; }, kExchangeMs));
    });
    EXPECT_EQ(progress, std::vector<int>{34});
    EXPECT_EQ(wait->waitedMs(), 6000);
    EXPECT_FALSE(wait->client().dublat);
    EXPECT_FALSE(InstanceCheck::end(*server, *wait));
    EXPECT_TRUE(server->FPornit());
    EXPECT_EQ(registered(), own);
    EXPECT_EQ(restored.count(), 0) << "its own probe does not bring it to the front";

    server.reset();
    EXPECT_FALSE(key().exists(InstanceCheck::kNumeApp));
}

TEST_F(GuardTest, ASecondRecorderBringsTheFirstToTheFrontAndEndsAfterItsWait)
{
    auto first = makeServer();
    auto firstWait = InstanceCheck::begin(clock, place, *first);
    InstanceCheck::end(*first, *firstWait);
    firstWait.reset();
    QSignalSpy restored(first.get(), &TAppDubluServer::restoreRequested);

    auto second = makeServer();
    auto wait = InstanceCheck::begin(clock, place, *second);
    EXPECT_EQ(wait->client().RemAppHandle, first->AppHandle());
    QSignalSpy duplicate(&wait->client(), &TAppDubluClient::OnDublura);
    const auto progress = runWait(*wait, [&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return restored.count() > 0; }, kExchangeMs));
    });
    EXPECT_EQ(progress, std::vector<int>{34});
    EXPECT_EQ(wait->waitedMs(), 6000);
    EXPECT_TRUE(wait->client().dublat);
    EXPECT_EQ(duplicate.count(), 1);
    EXPECT_TRUE(InstanceCheck::end(*second, *wait));
    EXPECT_FALSE(second->FPornit());

    // The duplicate leaves the entry to the first, also when it goes.
    wait.reset();
    second.reset();
    EXPECT_EQ(registered(), first->AppHandle());
    QTest::qWait(50);
    EXPECT_EQ(restored.count(), 1) << "brought to the front once";
}

TEST_F(GuardTest, AnEntryNobodyAnswersIsProbedAtSixEightAndTenSecondsThenReplacedAtTwelve)
{
    // A listener that takes the probes and never answers (a recorder that hangs), and a name
    // left by a recorder that is gone.
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(place.directory + QStringLiteral("ep-silent")));
    int probes = 0;
    QObject::connect(&silent, &QLocalServer::newConnection, &silent, [&] {
        while (QLocalSocket* s = silent.nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::readyRead, s, [&, s] {
                if (s->readAll().startsWith("1147 10 "))
                    ++probes;
            });
        }
    });

    for (const char* stale : {"ep-silent", "ep-0123456789abcdef"}) {
        SCOPED_TRACE(stale);
        probes = 0;
        key().write(InstanceCheck::kNumeApp, QString::fromLatin1(stale));
        auto server = makeServer();
        auto wait = InstanceCheck::begin(clock, place, *server);
        const bool listening = silent.fullServerName().endsWith(QString::fromLatin1(stale));
        int expectedProbes = 0;
        const auto progress = runWait(*wait, [&] {
            ++expectedProbes;
            if (listening)
                EXPECT_TRUE(QTest::qWaitFor([&] { return probes == expectedProbes; }, kExchangeMs));
            else
                QTest::qWait(20);
        });
        EXPECT_EQ(progress, (std::vector<int>{34, 68, 100, 100}));
        EXPECT_EQ(wait->waitedMs(), 12000);
        EXPECT_FALSE(wait->client().AppRaspuns);
        EXPECT_FALSE(InstanceCheck::end(*server, *wait));
        EXPECT_EQ(registered(), server->AppHandle());
        if (listening) {
            EXPECT_EQ(probes, 4) << "the first probe and three repeats";
        }
    }
}

TEST_F(GuardTest, OfTwoRecordersWaitingAtOnceTheLaterIsTheDuplicate)
{
    auto a = makeServer();
    auto b = makeServer();
    // Both look the entry up before either has probed.
    auto waitA = InstanceCheck::begin(clock, place, *a);
    auto waitB = InstanceCheck::begin(clock, place, *b);
    QSignalSpy restoredA(a.get(), &TAppDubluServer::restoreRequested);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return waitA->client().AppRaspuns && waitB->client().AppRaspuns; }, kExchangeMs));
    EXPECT_FALSE(waitA->client().dublat);
    EXPECT_TRUE(waitB->client().dublat);
    EXPECT_TRUE(QTest::qWaitFor([&] { return restoredA.count() == 1; }, kExchangeMs));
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
