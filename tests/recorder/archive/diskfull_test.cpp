// A real, small file system filled to the last byte: recordings that cannot be stored keep
// their files, and every one is stored once the space comes back.
#include "recorder/archive/callrecordwriter.h"
#include "recorder/archive/databaseconnections.h"
#include "recorder/archive/diskguard.h"
#include "recorder/archive/freespace.h"
#include "recorder/archive/handoffqueues.h"
#include "recorder/archive/recordingarchive.h"
#include "recorder/audio/lines/linefiles.h"
#include "recorder/core/recordercore.h"
#include "shared/database.h"
#include "tests/recorder/archive/ingestionfixture.h"
#include "tests/support/linewaves.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

constexpr qint64 kMiB = DiskGuard::kMiB;

// The recorder's archive on a program folder of its own file system.
struct ArchiveOnDisk
{
    explicit ArchiveOnDisk(const QString& mountPoint) : folder(mountPoint)
    {
        folder.createMainDatabase(true);
        QString error;
        if (!core.FormCreate(&error))
            ADD_FAILURE() << qPrintable(error);
        writer = std::make_unique<CallRecordWriter>(core.connections(), core.paths(), core.repair(),
                                                    core.config());
        archive = std::make_unique<RecordingArchive>(core.archiveContext(), queues, matcher,
                                                     callLines, *writer);
        guard.setThresholdsMiB(4, 2);
        QObject::connect(&guard, &DiskGuard::spaceReturned, archive.get(),
                         [this] { archive->pump().retryWaitingNow(); });
    }

    // A recording handed off as a line leaves it: its audio and its message file.
    void handOff(int n)
    {
        const QString code = QStringLiteral("20240314100%1000000000000000").arg(n).left(25);
        const QString audioName = LineFiles::audioFileName(1, code);
        QFile a(core.folders().MessagesFolder + audioName);
        ASSERT_TRUE(a.open(QIODevice::WriteOnly));
        const QByteArray wave = lineWaveImage(QByteArray(256 * 1024, char(0x80 + n)));
        ASSERT_EQ(a.write(wave), wave.size());
        a.close();
        LineFiles::RecordingMessage m{QDate(2024, 3, 14),
                                      QTime(10, n, 0),
                                      QStringLiteral("001"),
                                      QStringLiteral("00:00:32"),
                                      0,
                                      audioName,
                                      {}};
        QFile f(core.folders().MessagesFolder + LineFiles::messageFileName(1, code));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(m.toBytes());
        f.close();
        queues.queueRecording(LineFiles::messageFileName(1, code));
    }
    // Ticks of the pump without the clock moving: no retry delay runs out meanwhile.
    void pumpTicks(int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            archive->pump().TMVerificaTimer();
    }
    qint64 storedRows()
    {
        return core.connections()
            .main.selectValue(QStringLiteral("SELECT COUNT(*) FROM \"Records\""))
            ->toLongLong();
    }
    QStringList waiting() const
    {
        return QDir(core.folders().MessagesFolder)
            .entryList({QStringLiteral("M*.msg"), QStringLiteral("A*.wav")}, QDir::Files);
    }

    TestProgramFolder folder;
    ManualClock clock{QDateTime(QDate(2024, 3, 14), QTime(11, 0))};
    RecorderCore core{clock, folder.path()};
    HandOffQueues queues;
    ScriptedMatcher matcher;
    NoCallLines callLines;
    std::unique_ptr<CallRecordWriter> writer;
    std::unique_ptr<RecordingArchive> archive;
    FileSystemFreeSpace space{folder.path()};
    DiskGuard guard{clock, space, core.events(), core.storageTexts()};
};

class DiskFullTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a small file system needs root";
        QByteArray mp = QDir::tempPath().toLocal8Bit() + "/calvetra-diskfull-XXXXXX";
        ASSERT_NE(::mkdtemp(mp.data()), nullptr);
        m_mountPoint = QString::fromLocal8Bit(mp);
        if (::mount("tmpfs", mp.constData(), "tmpfs", 0, "size=24m") != 0) {
            const int error = errno;
            QDir().rmdir(m_mountPoint);
            m_mountPoint.clear();
            GTEST_SKIP() << "a tmpfs cannot be mounted here: " << std::strerror(error);
        }
        m_mounted = true;
    }
    void TearDown() override
    {
        disk.reset();
        if (m_mounted)
            ::umount2(m_mountPoint.toLocal8Bit().constData(), MNT_DETACH);
        if (!m_mountPoint.isEmpty())
            QDir().rmdir(m_mountPoint);
    }
    // Fills the file system to its last byte with one file.
    static void fill(const QString& path)
    {
        QFile filler(path);
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(64 * 1024, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        // The last partial blocks too.
        const QByteArray byte(1, 'x');
        while (filler.write(byte) == 1 && filler.flush()) {
        }
    }

    QString m_mountPoint;
    bool m_mounted = false;
    std::unique_ptr<ArchiveOnDisk> disk;
};

TEST_F(DiskFullTest, RecordingsWaitWhileTheDiskIsFullAndAreAllStoredWhenSpaceReturns)
{
    disk = std::make_unique<ArchiveOnDisk>(m_mountPoint);
    disk->archive->pump().enable();
    for (int n = 1; n <= 6; ++n)
        disk->handOff(n);
    // The first is stored while there is room; then the disk fills up.
    disk->pumpTicks(1);
    ASSERT_EQ(disk->storedRows(), 1);
    const QString filler = disk->folder.path() + QStringLiteral("filler");
    fill(filler);
    disk->guard.TMDiskTimer();
    EXPECT_EQ(disk->guard.level(), DiskLevel::Hard);
    EXPECT_LT(disk->guard.freeBytes(), 2 * kMiB);

    disk->pumpTicks(20);
    EXPECT_EQ(disk->storedRows(), 1);
    // Every recording not stored keeps both its files; nothing was set aside.
    EXPECT_EQ(disk->waiting().size(), 10) << qPrintable(disk->waiting().join(u' '));
    EXPECT_FALSE(QFileInfo::exists(disk->core.folders().MessagesFolder +
                                   RecordingIngestion::kRejectedFolder));

    // Space comes back: the guard's next check has them tried at once, not after their delay.
    ASSERT_TRUE(QFile::remove(filler));
    disk->clock.advanceMs(DiskGuard::kCheckPeriodMs);
    disk->guard.TMDiskTimer();
    EXPECT_EQ(disk->guard.level(), DiskLevel::Normal);
    disk->pumpTicks(20);
    EXPECT_EQ(disk->storedRows(), 6);
    EXPECT_TRUE(disk->waiting().isEmpty()) << qPrintable(disk->waiting().join(u' '));
    for (int n = 1; n <= 6; ++n) {
        const auto rows = disk->core.connections().main.select(
            QStringLiteral("SELECT C2, C7 FROM \"Records\" WHERE C2 = ?"), {QTime(10, n, 0)});
        EXPECT_EQ(rows.size(), 1u) << n;
    }
}

} // namespace
