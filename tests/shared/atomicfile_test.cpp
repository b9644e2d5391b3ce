#include "shared/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writePlainFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Failing system calls, one step each.
ssize_t writeNoSpace(int, const void*, size_t)
{
    errno = ENOSPC;
    return -1;
}
// Takes a few bytes, then the disk is full.
ssize_t writeSomeThenNoSpace(int fd, const void* data, size_t size)
{
    static thread_local int calls = 0;
    if (++calls % 2 == 1)
        return ::write(fd, data, size < 3 ? size : 3);
    errno = ENOSPC;
    return -1;
}
int fsyncNoSpace(int)
{
    errno = ENOSPC;
    return -1;
}
int fsyncIoError(int)
{
    errno = EIO;
    return -1;
}
int closeIoError(int fd)
{
    ::close(fd);
    errno = EIO;
    return -1;
}
// Works, but one byte at a time and with an interruption first.
ssize_t writeByteByByte(int fd, const void* data, size_t size)
{
    static thread_local bool interrupted = false;
    if (!interrupted) {
        interrupted = true;
        errno = EINTR;
        return -1;
    }
    return ::write(fd, data, size > 0 ? 1 : 0);
}

TEST(AtomicFileTest, NamesUpToTheLongestAFileMayHaveAreWrittenAndReplaced)
{
    // The temporary name beside the target adds 13 bytes: from 243 bytes on it would be too
    // long for the file system, and the write failed.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const int bytes : {242, 243, 250, 255}) {
        SCOPED_TRACE(bytes);
        const QString path = dir.filePath(QString(bytes - 4, u'a') + QStringLiteral(".wav"));
        QString error;
        ASSERT_TRUE(AtomicFile::write(path, "first", &error)) << error.toStdString();
        ASSERT_TRUE(AtomicFile::write(path, "second", &error)) << error.toStdString();
        EXPECT_EQ(readFile(path), QByteArray("second"));
        EXPECT_EQ(filesIn(dir.path()), QStringList{QFileInfo(path).fileName()});
        QFile::remove(path);
    }
    // One byte more than a name may have is refused, and leaves nothing behind.
    const QString tooLong = dir.filePath(QString(256, u'a'));
    QString error;
    EXPECT_FALSE(AtomicFile::write(tooLong, "x", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(filesIn(dir.path()).isEmpty());
}

TEST(AtomicFileTest, AFailedStepLeavesTheTargetAsItWasAndNoTemporaryFile)
{
    const AtomicFile::SystemCalls real = AtomicFile::systemCalls();
    const struct
    {
        const char* what;
        AtomicFile::SystemCalls calls;
        const char* step;
    } cases[] = {
        {"write reports a full disk", {&writeNoSpace, real.fsync, real.close}, "writing"},
        {"write takes a little, then the disk is full",
         {&writeSomeThenNoSpace, real.fsync, real.close},
         "writing"},
        {"flush reports a full disk", {real.write, &fsyncNoSpace, real.close}, "flushing"},
        {"flush reports an I/O error", {real.write, &fsyncIoError, real.close}, "flushing"},
        {"close reports an I/O error", {real.write, real.fsync, &closeIoError}, "closing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("M1_0001.msg"));
        writePlainFile(target, "the message that was there");
        const QString fresh = dir.filePath(QStringLiteral("fresh.msg"));

        QString error;
        EXPECT_FALSE(AtomicFile::write(target, "new text", &error, c.calls));
        EXPECT_TRUE(error.contains(target)) << qPrintable(error);
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.step))) << qPrintable(error);
        EXPECT_EQ(readFile(target), "the message that was there");
        // A target that did not exist is not created.
        EXPECT_FALSE(AtomicFile::write(fresh, "new text", nullptr, c.calls));
        EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("M1_0001.msg")});
    }
}

TEST(AtomicFileTest, ShortAndInterruptedWritesStillWriteEveryByteAndKeepThePermissions)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Records.ini"));
    writePlainFile(target, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    const AtomicFile::SystemCalls slow = {&writeByteByByte, AtomicFile::systemCalls().fsync,
                                          AtomicFile::systemCalls().close};

    QString error;
    ASSERT_TRUE(AtomicFile::write(target, "[Channel 1]\r\nStart Date=2024-03-14\r\n", &error, slow))
        << qPrintable(error);
    EXPECT_EQ(readFile(target), "[Channel 1]\r\nStart Date=2024-03-14\r\n");
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("Records.ini")});
}

// A real, small file system that can be filled up.
class FullDiskTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a small tmpfs needs root; the failure path is covered by "
                            "AtomicFileTest.AFailedStepLeavesTheTargetAsItWasAndNoTemporaryFile";
        ASSERT_TRUE(m_mountPoint.isValid());
        const QByteArray point = QFile::encodeName(m_mountPoint.path());
        if (::mount("tmpfs", point.constData(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        m_mounted = true;
    }
    void TearDown() override
    {
        if (!m_mounted)
            return;
        const QByteArray point = QFile::encodeName(m_mountPoint.path());
        if (::umount2(point.constData(), 0) != 0 && ::umount2(point.constData(), MNT_DETACH) != 0)
            ADD_FAILURE() << "cannot unmount the test tmpfs " << point.constData() << ": "
                          << std::strerror(errno);
    }
    QString folder() const { return m_mountPoint.path(); }
    QString path(const char* name) const
    {
        return m_mountPoint.path() + u'/' + QString::fromLatin1(name);
    }
    // Writes a filler file until the file system has no room left.
    void fill()
    {
        QFile filler(path("filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray page(4096, 'f');
        while (filler.write(page) == page.size()) {
        }
        while (filler.write("f", 1) == 1) {
        }
    }

private:
    QTemporaryDir m_mountPoint;
    bool m_mounted = false;
};

TEST_F(FullDiskTest, RewritingASmallFileOnAFullDiskFailsAndKeepsTheOriginal)
{
    const QString message = path("M1_20240314100000000123456.msg");
    const QByteArray original = "[Message]\r\nLine=1\r\nDate=2024-03-14\r\n";
    ASSERT_TRUE(AtomicFile::write(message, original));
    fill();

    // Small enough for any buffering: the full disk must still be noticed.
    for (int attempt = 0; attempt < 20; ++attempt) {
        SCOPED_TRACE(attempt);
        QString error;
        EXPECT_FALSE(AtomicFile::write(message, "[Message]\r\nLine=2\r\n", &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(readFile(message), original);
    }
    EXPECT_FALSE(AtomicFile::write(path("A1_new.wav"), QByteArray(100, 'a')));
    EXPECT_EQ(filesIn(folder()), (QStringList{QStringLiteral("M1_20240314100000000123456.msg"),
                                              QStringLiteral("filler")}));

    // With room again the same write goes through.
    ASSERT_TRUE(QFile::remove(path("filler")));
    EXPECT_TRUE(AtomicFile::write(message, "[Message]\r\nLine=2\r\n"));
    EXPECT_EQ(readFile(message), "[Message]\r\nLine=2\r\n");
}

} // namespace
