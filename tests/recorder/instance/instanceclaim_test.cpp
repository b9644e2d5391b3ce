// The program folder's lock and the claim of a start over it: real locks on a real file, real
// local sockets for the handshake, the claim's patience on the manual clock.
#include "recorder/instance/endpointentry.h"
#include "recorder/instance/instancecheck.h"
#include "recorder/instance/instanceclaim.h"
#include "recorder/instance/instancelock.h"
#include "tests/support/manualclock.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kExchangeMs = 5000;

class InstanceLockTest : public ::testing::Test
{
protected:
    QTemporaryDir root;
    const QString data = root.path() + QStringLiteral("/Data/");
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(data)); }
};

TEST_F(InstanceLockTest, OneHolderAtATimeAndTheLockGoesWithItsHolder)
{
    QString error;
    auto first = std::make_unique<InstanceLock>(data);
    ASSERT_EQ(first->tryAcquire(&error), InstanceLock::Outcome::Held) << qPrintable(error);
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(first->path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Another open of the file, even in the same process, does not get it.
    InstanceLock second(data);
    EXPECT_EQ(second.tryAcquire(&error), InstanceLock::Outcome::HeldByAnother);
    EXPECT_EQ(second.tryAcquire(&error), InstanceLock::Outcome::HeldByAnother);

    // A program the holder started keeps running, but not with the folder's lock.
    QProcess child;
    child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());
    first.reset();
    EXPECT_EQ(second.tryAcquire(&error), InstanceLock::Outcome::Held)
        << "the child inherited the lock";
    child.kill();
    child.waitForFinished();
}

TEST_F(InstanceLockTest, TheKernelReleasesTheLockOfAKilledProcess)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // The child takes the lock, says so, and waits to be killed.
        InstanceLock lock(data);
        QString ignored;
        const char held = lock.tryAcquire(&ignored) == InstanceLock::Outcome::Held ? 'y' : 'n';
        (void)!::write(ready[1], &held, 1);
        ::pause();
        ::_exit(0);
    }
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(held, 'y');
    InstanceLock lock(data);
    QString error;
    EXPECT_EQ(lock.tryAcquire(&error), InstanceLock::Outcome::HeldByAnother);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(lock.tryAcquire(&error), InstanceLock::Outcome::Held) << qPrintable(error);
}

TEST_F(InstanceLockTest, ALockFileThatIsNoRegularFileIsRefused)
{
    const QString path = data + InstanceLock::kFileName;
    const struct
    {
        const char* name;
        std::function<bool()> plant;
    } cases[] = {
        {"a link to a file elsewhere",
         [&] {
             QFile outside(root.path() + QStringLiteral("/outside"));
             return outside.open(QIODevice::WriteOnly) && QFile::link(outside.fileName(), path);
         }},
        {"a FIFO (opening it must not block)",
         [&] {
             return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
         }},
        {"a folder",
         [&] {
             return QDir().mkdir(path);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.plant());
        InstanceLock lock(data);
        QString error;
        EXPECT_EQ(lock.tryAcquire(&error), InstanceLock::Outcome::Failed);
        EXPECT_TRUE(error.contains(path)) << qPrintable(error);
        EXPECT_FALSE(lock.isHeld());
        QFile::remove(path);
        QDir().rmdir(path);
    }
}

TEST_F(InstanceLockTest, TheHolderSaysWhereItIsAndANewHolderForgetsTheOldWords)
{
    auto holder = std::make_unique<InstanceLock>(data);
    QString error;
    ASSERT_EQ(holder->tryAcquire(&error), InstanceLock::Outcome::Held);
    EXPECT_EQ(InstanceLock::readHolder(data), std::nullopt) << "nothing said yet";
    ASSERT_TRUE(holder->describeHolder(QStringLiteral("/run/user/1000/calvetra/"), &error));
    auto said = InstanceLock::readHolder(data);
    ASSERT_TRUE(said);
    EXPECT_EQ(said->pid, ::getpid());
    EXPECT_EQ(said->privateFolder, QStringLiteral("/run/user/1000/calvetra/"));

    ASSERT_TRUE(holder->describeHolder(QString(), &error));
    said = InstanceLock::readHolder(data);
    ASSERT_TRUE(said);
    EXPECT_EQ(said->privateFolder, QString()) << "a holder without endpoints";

    // A crash leaves the words; the next holder's lock empties them.
    holder.reset();
    InstanceLock next(data);
    ASSERT_EQ(next.tryAcquire(&error), InstanceLock::Outcome::Held);
    EXPECT_EQ(InstanceLock::readHolder(data), std::nullopt);
}

// A claim of the folder `programFolder` while another lock of it is held in this process.
class InstanceClaimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(data));
        QString error;
        place = InstancePlace::inDirectory(root.path() + QStringLiteral("/calvetra"), programFolder,
                                           &error);
        ASSERT_TRUE(place.isValid()) << qPrintable(error);
        ASSERT_EQ(holderLock->tryAcquire(&error), InstanceLock::Outcome::Held);
    }

    // The holder as a running recorder sets itself up: endpoint, entry, words in the lock file.
    std::unique_ptr<TAppDubluServer> runningHolder()
    {
        auto server = std::make_unique<TAppDubluServer>(place);
        server->IDApp = InstanceCheck::kIDApp;
        server->NumeApp = InstanceCheck::kNumeApp;
        InstanceCheck::registerOwner(*server);
        QString error;
        EXPECT_TRUE(holderLock->describeHolder(place.directory, &error)) << qPrintable(error);
        return server;
    }

    // Runs `claim` until it is decided, the message loop going on.
    static bool decides(InstanceClaim& claim)
    {
        claim.start();
        return QTest::qWaitFor([&] { return claim.result() != InstanceClaim::Result::Undecided; },
                               kExchangeMs);
    }

    QTemporaryDir root;
    const QString programFolder = root.path() + QStringLiteral("/program/");
    const QString data = programFolder + QStringLiteral("Data/");
    std::unique_ptr<InstanceLock> holderLock = std::make_unique<InstanceLock>(data);
    InstancePlace place;
    ManualClock clock;
};

TEST_F(InstanceClaimTest, AFreeFolderIsClaimedAtOnce)
{
    holderLock.reset();
    InstanceLock lock(data);
    InstanceClaim claim(clock, lock, programFolder);
    claim.start();
    EXPECT_EQ(claim.result(), InstanceClaim::Result::Owner);
    EXPECT_TRUE(lock.isHeld());
}

TEST_F(InstanceClaimTest, ARunningHolderIsBroughtToTheFrontAndTheStartIsTheDuplicate)
{
    auto holder = runningHolder();
    QSignalSpy restored(holder.get(), &TAppDubluServer::restoreRequested);
    // The claim finds the holder through the lock file, whatever its own runtime folder.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root.path() + QStringLiteral("/elsewhere")));
    InstanceLock lock(data);
    InstanceClaim claim(clock, lock, programFolder);
    const bool decided = decides(claim);
    qputenv("XDG_RUNTIME_DIR", runtime);
    ASSERT_TRUE(decided);
    EXPECT_EQ(claim.result(), InstanceClaim::Result::Duplicate);
    EXPECT_TRUE(claim.broughtToFront());
    EXPECT_EQ(claim.holderPid(), ::getpid());
    EXPECT_FALSE(lock.isHeld());
    EXPECT_TRUE(QTest::qWaitFor([&] { return restored.count() == 1; }, kExchangeMs));
    EXPECT_EQ(EndpointEntry(place, InstanceCheck::kIDApp).read(InstanceCheck::kNumeApp),
              holder->AppHandle())
        << "the duplicate leaves the entry to the holder";
}

TEST_F(InstanceClaimTest, AHolderThatIsEndingGivesWayToTheStart)
{
    // The holder has closed its endpoint (the first step of its close) but still ends.
    runningHolder().reset();
    InstanceLock lock(data);
    InstanceClaim claim(clock, lock, programFolder);
    claim.start();
    QTest::qWait(3 * InstanceClaim::kTickMs);
    EXPECT_EQ(claim.result(), InstanceClaim::Result::Undecided);
    holderLock.reset(); // the process ends
    ASSERT_TRUE(decides(claim));
    EXPECT_EQ(claim.result(), InstanceClaim::Result::Owner);
    EXPECT_TRUE(lock.isHeld());
}

TEST_F(InstanceClaimTest, AHolderThatNeverAnswersLeavesTheStartADuplicateAfterItsPatience)
{
    // A stopped recorder: its endpoint takes connections and says nothing.
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(place.directory + QStringLiteral("ep-silent")));
    EndpointEntry(place, InstanceCheck::kIDApp)
        .write(InstanceCheck::kNumeApp, QStringLiteral("ep-silent"));
    QString error;
    ASSERT_TRUE(holderLock->describeHolder(place.directory, &error));

    InstanceLock lock(data);
    InstanceClaim claim(clock, lock, programFolder);
    claim.start();
    QTest::qWait(3 * InstanceClaim::kTickMs);
    EXPECT_EQ(claim.result(), InstanceClaim::Result::Undecided);
    clock.advanceMs(InstanceClaim::kPatienceMs);
    claim.tick();
    EXPECT_EQ(claim.result(), InstanceClaim::Result::Duplicate);
    EXPECT_FALSE(claim.broughtToFront());
    EXPECT_FALSE(lock.isHeld());
}

TEST_F(InstanceClaimTest, AHolderWithoutEndpointsIsNotWaitedFor)
{
    QString error;
    ASSERT_TRUE(holderLock->describeHolder(QString(), &error));
    InstanceLock lock(data);
    InstanceClaim claim(clock, lock, programFolder);
    ASSERT_TRUE(decides(claim));
    EXPECT_EQ(claim.result(), InstanceClaim::Result::Duplicate);
    EXPECT_FALSE(claim.broughtToFront());
}

} // namespace
