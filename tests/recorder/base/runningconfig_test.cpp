#include "recorder/base/runningconfig.h"
#include "shared/database.h"
#include "shared/settingsstore.h"
#include "tests/support/settingsfixture.h"
#include "tests/support/testprogramfolder.h"

#include <gtest/gtest.h>

namespace {

using RunningConfigTest = SettingsFixture;

TEST_F(RunningConfigTest, EmptyStoreKeepsTheStartValues)
{
    RunningConfig c;
    loadOptions(c, s);
    loadSearchWindows(c, s);
    loadMonitorSettings(c, s);
    EXPECT_EQ(c.portOrvane, QStringLiteral("1352"));
    EXPECT_EQ(c.orvaneAddress, QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(c.incoming && c.outgoing && c.intern && c.automatic && c.addRecordingTime);
    EXPECT_FALSE(c.closeInTray || c.closeWithPassword || c.startInTray);
    EXPECT_EQ(c.startRecordingLevel, 5);
    EXPECT_EQ(c.lines[0].id, QStringLiteral("001"));
    EXPECT_EQ(c.lines[7].id, QStringLiteral("008"));
    EXPECT_TRUE(c.lines[3].deviceName.isEmpty());
    EXPECT_EQ(c.searchP, QTime(0, 1, 30));
    EXPECT_EQ(c.monitorRows, 200);
    EXPECT_EQ(c.recallMinutes, 2);
}

TEST_F(RunningConfigTest, StoredKeysReplaceTheValuesHeld)
{
    s.SetParam_Boolean(QStringLiteral("Close in Tray"), true);
    s.SetParam_String(QStringLiteral("Port Orvane"), QStringLiteral("0"));
    s.SetParam_Integer(QStringLiteral("Type Channel2"), 7);
    s.SetParam_String(QStringLiteral("ID Channel2"), QStringLiteral("105"));
    s.SetParam_Boolean(QStringLiteral("Record channel2"), true);
    s.SetParam_Integer(QStringLiteral("Monitor rows"), 10);
    s.SetParam_Boolean(QStringLiteral("Multiple records"), true);
    // Stored with another type: the integer column is empty.
    s.SetParam_String(QStringLiteral("Start recording level"), QStringLiteral("9"));
    RunningConfig c;
    loadOptions(c, s);
    loadMonitorSettings(c, s);
    EXPECT_TRUE(c.closeInTray);
    EXPECT_EQ(c.portOrvane, QStringLiteral("0"));
    EXPECT_EQ(c.lines[1].type, 7);
    EXPECT_EQ(c.lines[1].id, QStringLiteral("105"));
    EXPECT_TRUE(c.lines[1].active);
    EXPECT_FALSE(c.lines[0].active);
    EXPECT_EQ(c.monitorRows, 10);
    EXPECT_TRUE(c.multipleRecords);
    EXPECT_EQ(c.startRecordingLevel, 0);
}

TEST_F(RunningConfigTest, SearchWindowsFromSeconds)
{
    const struct
    {
        int seconds;
        QTime window;
    } cases[] = {
        {300, QTime(0, 5, 0)},    {90, QTime(0, 1, 30)}, {86399, QTime(23, 59, 59)},
        {86400, QTime(0, 1, 30)}, {-5, QTime(0, 1, 30)},
    };
    for (const auto& c : cases) {
        s.SetParam_Integer(QStringLiteral("Search P"), c.seconds);
        RunningConfig config;
        config.searchP = QTime(1, 1, 1);
        loadSearchWindows(config, s);
        EXPECT_EQ(config.searchP, c.window) << c.seconds;
        EXPECT_EQ(config.searchM, QTime(0, 1, 30));
    }
}

struct RangeCase
{
    const char* name;
    const char* key;
    int stored;
    int RunningConfig::*field; // or nullptr for the type of line 3
    int expected;
};

TEST_F(RunningConfigTest, NumbersOutsideTheOptionsRangesAreTakenAsTheNearestEnd)
{
    const RangeCase cases[] = {
        {"hang time 0 is 5 s", "Stop recording time", 0, &RunningConfig::stopRecordingTime, 5},
        {"hang time 31 is 30 s", "Stop recording time", 31, &RunningConfig::stopRecordingTime, 30},
        {"hang time 17 stays", "Stop recording time", 17, &RunningConfig::stopRecordingTime, 17},
        {"minimum length 9 is 10 s", "Minim recording length", 9,
         &RunningConfig::minimRecordingLength, 10},
        {"minimum length 600 is 60 s", "Minim recording length", 600,
         &RunningConfig::minimRecordingLength, 60},
        {"level -1 is 0", "Start recording level", -1, &RunningConfig::startRecordingLevel, 0},
        {"level 101 is 100", "Start recording level", 101, &RunningConfig::startRecordingLevel,
         100},
        {"level 0 stays", "Start recording level", 0, &RunningConfig::startRecordingLevel, 0},
        {"delay 0 is 10", "Delay", 0, &RunningConfig::delay, 10},
        {"delay 1000 is 300", "Delay", 1000, &RunningConfig::delay, 300},
        {"type 9 is the last type", "Type Channel3", 9, nullptr, 8},
        {"type -1 is the first type", "Type Channel3", -1, nullptr, 0},
        {"type 6 stays", "Type Channel3", 6, nullptr, 6},
        {"monitor rows 0 is 1", "Monitor rows", 0, &RunningConfig::monitorRows, 1},
        {"monitor rows 5000 is 1000", "Monitor rows", 5000, &RunningConfig::monitorRows, 1000},
        {"recall 0 minutes is 1", "Recall minutes", 0, &RunningConfig::recallMinutes, 1},
        {"recall 90 minutes is 30", "Recall minutes", 90, &RunningConfig::recallMinutes, 30},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        s.SetParam_Integer(QString::fromLatin1(c.key), c.stored);
        RunningConfig config;
        loadOptions(config, s);
        loadMonitorSettings(config, s);
        EXPECT_EQ(c.field ? config.*c.field : config.lines[2].type, c.expected);
        s.SetParam_Integer(QString::fromLatin1(c.key), c.expected); // leave a valid store
    }
}

} // namespace
