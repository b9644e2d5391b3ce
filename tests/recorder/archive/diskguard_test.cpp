#include "recorder/archive/diskguard.h"
#include "recorder/archive/freespace.h"
#include "recorder/base/eventlog.h"
#include "recorder/base/storagetexts.h"
#include "shared/database.h"
#include "shared/settingsstore.h"
#include "tests/support/deliveredtexts.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr qint64 kMiB = DiskGuard::kMiB;
constexpr qint64 kGiB = 1024 * kMiB;

// The free space a test sets.
struct FakeFreeSpace final : FreeSpaceSource
{
    std::optional<DiskSpace> answer = DiskSpace{1000 * kGiB, 500 * kGiB};
    std::optional<DiskSpace> space() const override { return answer; }
};

// In each language of the delivered translation table (0 Romanian, 1 English).
class DiskGuardTest : public ::testing::TestWithParam<int>
{
protected:
    DiskGuardTest()
    {
        folder.createMainDatabase();
        db.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
        openDeliveredTexts(db, translations, GetParam());
    }

    void setFree(qint64 bytes) { source.answer = DiskSpace{total, bytes}; }
    // Runs the check every minute for `minutes` minutes.
    void runMinutes(int minutes)
    {
        for (int i = 0; i < minutes; ++i) {
            clock.advanceMs(DiskGuard::kCheckPeriodMs);
            guard.TMDiskTimer();
        }
    }
    int eventsWith(int textId) const
    {
        const QString start = texts.text(textId).section(u'%', 0, 0);
        int n = 0;
        for (const QString& line : events.lines())
            n += line.contains(start) ? 1 : 0;
        return n;
    }

    qint64 total = 1000 * kGiB;
    TestProgramFolder folder;
    Database db{QStringLiteral("CalvetraDatabase"), TestProgramFolder::key()};
    TranslationStore translations;
    ManualClock clock;
    FakeFreeSpace source;
    EventLog events{clock};
    StorageTexts texts{translations};
    DiskGuard guard{clock, source, events, texts};
};

TEST_P(DiskGuardTest, LevelsFollowTheThresholdsOfTheDisk)
{
    const struct
    {
        const char* row;
        qint64 total;
        std::optional<int> warningMiB, hardMiB;
        qint64 free;
        DiskLevel level;
    } cases[] = {
        // A large disk: 5 GiB is less than 10 %.
        {"large, plenty", 1000 * kGiB, {}, {}, 5 * kGiB, DiskLevel::Normal},
        {"large, a byte under 5 GiB", 1000 * kGiB, {}, {}, 5 * kGiB - 1, DiskLevel::Warning},
        {"large, at 500 MiB", 1000 * kGiB, {}, {}, 500 * kMiB, DiskLevel::Warning},
        {"large, under 500 MiB", 1000 * kGiB, {}, {}, 500 * kMiB - 1, DiskLevel::Hard},
        // A 20 GiB disk: 10 % (2 GiB) is less than 5 GiB.
        {"small, 3 GiB free", 20 * kGiB, {}, {}, 3 * kGiB, DiskLevel::Normal},
        {"small, under 10 %", 20 * kGiB, {}, {}, 2 * kGiB - 1, DiskLevel::Warning},
        // Settings in MiB replace the defaults; a value that is no size does not.
        {"set warning", 1000 * kGiB, 100000, {}, 90 * kGiB, DiskLevel::Warning},
        {"set hard", 1000 * kGiB, {}, 2048, kGiB, DiskLevel::Hard},
        {"zero is no threshold", 1000 * kGiB, 0, -5, 400 * kMiB, DiskLevel::Hard},
        {"hard above warning", 1000 * kGiB, 1000, 2000, 1500 * kMiB, DiskLevel::Hard},
        {"nothing free", 1000 * kGiB, {}, {}, 0, DiskLevel::Hard},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        guard.setThresholdsMiB(c.warningMiB, c.hardMiB);
        total = c.total;
        setFree(c.free);
        guard.TMDiskTimer();
        EXPECT_EQ(guard.level(), c.level);
        EXPECT_EQ(guard.statusText().isEmpty(), c.level == DiskLevel::Normal);
    }
}

TEST_P(DiskGuardTest, WarningEventsComeHourlyAndHardEventsEveryTenMinutes)
{
    QSignalSpy returned(&guard, &DiskGuard::spaceReturned);
    setFree(3 * kGiB);
    guard.enable();
    EXPECT_EQ(eventsWith(402), 1);
    const bool english = GetParam() == 1;
    EXPECT_EQ(guard.statusText(), english ? QStringLiteral("Free disk space: 3.0 GiB")
                                          : QStringLiteral("Spațiu liber pe disc: 3.0 GiB"));
    runMinutes(59);
    EXPECT_EQ(eventsWith(402), 1);
    runMinutes(1);
    EXPECT_EQ(eventsWith(402), 2);

    setFree(100 * kMiB);
    guard.TMDiskTimer();
    EXPECT_EQ(guard.level(), DiskLevel::Hard);
    EXPECT_EQ(guard.statusText(), english ? QStringLiteral("Disk almost full: 100 MiB free")
                                          : QStringLiteral("Disc aproape plin: 100 MiB liberi"));
    runMinutes(30); // 30 minutes after the first: 4 hard events in all
    EXPECT_EQ(eventsWith(403), 4);
    EXPECT_EQ(returned.count(), 0);

    // Back above the hard threshold: what waits is tried; back to plenty: one event, and a new
    // shortage is reported at once.
    setFree(1 * kGiB);
    guard.TMDiskTimer();
    EXPECT_EQ(guard.level(), DiskLevel::Warning);
    EXPECT_EQ(returned.count(), 1);
    setFree(400 * kGiB);
    guard.TMDiskTimer();
    EXPECT_EQ(returned.count(), 2);
    EXPECT_EQ(guard.statusText(), QString());
    EXPECT_EQ(eventsWith(404), 1);
    setFree(100 * kMiB);
    guard.TMDiskTimer();
    EXPECT_EQ(eventsWith(403), 5);
}

TEST_P(DiskGuardTest, AnUnreadableSourceKeepsTheLastLevel)
{
    setFree(100 * kMiB);
    guard.TMDiskTimer();
    source.answer.reset();
    runMinutes(3);
    EXPECT_EQ(guard.level(), DiskLevel::Hard);
    EXPECT_EQ(guard.freeBytes(), 100 * kMiB);
}

TEST_P(DiskGuardTest, ThresholdsAreReadFromTheSettings)
{
    SettingsStore settings(db);
    guard.loadThresholds(settings);
    EXPECT_EQ(guard.thresholdsFor(1000 * kGiB).warningBytes, 5 * kGiB);
    EXPECT_EQ(guard.thresholdsFor(1000 * kGiB).hardBytes, 500 * kMiB);
    ASSERT_TRUE(settings.SetParam_Integer(DiskGuard::kWarningSetting, 20480));
    ASSERT_TRUE(settings.SetParam_Integer(DiskGuard::kHardSetting, 1024));
    guard.loadThresholds(settings);
    EXPECT_EQ(guard.thresholdsFor(1000 * kGiB).warningBytes, 20 * kGiB);
    EXPECT_EQ(guard.thresholdsFor(1000 * kGiB).hardBytes, kGiB);
}

TEST_P(DiskGuardTest, ALanguageChangeShowsTheWarningInTheNewLanguageAtOnce)
{
    setFree(2 * kGiB);
    guard.TMDiskTimer();
    ASSERT_EQ(guard.level(), DiskLevel::Warning);
    const QString before = guard.statusText();
    const int eventsBefore = int(events.lines().size());

    translations.setState(LanguageState{1 - GetParam(), false, false});
    QSignalSpy changed(&guard, &DiskGuard::statusChanged);
    guard.applyTexts();

    const QString expected = texts.message(400, {StorageTexts::sizeText(2 * kGiB)});
    EXPECT_NE(guard.statusText(), before);
    EXPECT_EQ(guard.statusText(), expected);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(1).toString(), expected);
    // Only the words change: no check, no event.
    EXPECT_EQ(int(events.lines().size()), eventsBefore);
}

INSTANTIATE_TEST_SUITE_P(Languages, DiskGuardTest, ::testing::Values(0, 1));

TEST(FileSystemFreeSpaceTest, AnswersForAFolderAndNotForAMissingOne)
{
    QTemporaryDir dir;
    const auto space = FileSystemFreeSpace(dir.path()).space();
    ASSERT_TRUE(space);
    EXPECT_GT(space->totalBytes, 0);
    EXPECT_LE(space->freeBytes, space->totalBytes);
    EXPECT_FALSE(FileSystemFreeSpace(dir.path() + QStringLiteral("/missing/x")).space());
}

} // namespace
