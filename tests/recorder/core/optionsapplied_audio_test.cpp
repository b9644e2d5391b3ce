// "Setează" of the options switches real lines on and off in the running recorder: the
// options' confirm reaches the lines through the engine. Real capture devices: the private
// PulseAudio's null sinks of tools/test-audio.sh (line5); skipped without it.
#include "recorder/audio/device/alsadevicelist.h"
#include "recorder/audio/device/audiorecorder.h"
#include "recorder/audio/lines/audiolines.h"
#include "recorder/core/recorderengine.h"
#include "recorder/dialogs/optionseditor.h"
#include "tests/recorder/audio/device/waitfor.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <gtest/gtest.h>

namespace {

TEST(OptionsAppliedTest, SeteazaSwitchesARealLineOnAndOff)
{
    if (qEnvironmentVariableIsEmpty("CALVETRA_TEST_AUDIO"))
        GTEST_SKIP() << "no test audio lines (tools/test-audio.sh start DIR)";
    TestProgramFolder folder;
    folder.createMainDatabase(true);
    ManualClock clock{QDateTime(QDate(2024, 3, 14), QTime(10, 0))};
    RecorderEngine engine{clock, folder.path(), [] {
                              return captureDeviceNames();
                          }};
    QString error;
    ASSERT_TRUE(engine.create(&error)) << qPrintable(error);
    engine.core().IdleSeen = true;
    engine.core().TMStartTimer();
    ASSERT_TRUE(engine.core().StartupDone);
    TAudioRecorder& line5 = engine.lines().line(5).AudioRecorder();
    EXPECT_FALSE(line5.Active());

    const int device = captureDeviceNames().indexOf(QStringLiteral("line5"));
    ASSERT_GE(device, 0) << "the test audio's line5";
    OptionsEditor& options = engine.options();
    options.open();
    OptionsValues values = options.values();
    values.lines[4] = {device, true, QStringLiteral("105"), 7, {}};
    options.setValues(values);
    options.Seteaza();
    EXPECT_TRUE(processEventsUntil([&] { return line5.Active(); }, 10000)) << "switched on";
    EXPECT_EQ(engine.core().config().lines[4].deviceName, QStringLiteral("line5"));

    values.lines[4].active = false;
    options.setValues(values);
    options.Seteaza();
    line5.WaitForStop();
    EXPECT_FALSE(line5.Active()) << "switched off";
}

} // namespace
