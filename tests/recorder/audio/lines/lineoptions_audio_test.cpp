// The options switching lines on and off, on real capture devices: the private PulseAudio's
// null sinks line5 and line6 (tools/test-audio.sh). Without it the test is skipped.
#include "recorder/archive/handoffqueues.h"
#include "recorder/archive/recordids.h"
#include "recorder/audio/device/alsadevicelist.h"
#include "recorder/audio/device/audiorecorder.h"
#include "recorder/audio/lines/audiolines.h"
#include "recorder/base/recorderfolders.h"
#include "recorder/base/runningconfig.h"
#include "tests/recorder/audio/device/waitfor.h"
#include "tests/support/linewaves.h"
#include "tests/support/manualclock.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class LineOptionsAudioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("CALVETRA_TEST_AUDIO"))
            GTEST_SKIP() << "no test audio lines (tools/test-audio.sh start DIR)";
        folders = RecorderFolders::compute(dir.path() + QStringLiteral("/"));
        folders.createMissing();
        texts[31] = QStringLiteral("Linia");
        texts[32] = QStringLiteral("inactivă");
        config.lines[4] = {QStringLiteral("line5"), true, QStringLiteral("105"), 7};
        config.lines[5] = {QStringLiteral("line6"), false, QStringLiteral("106"), 0};
        lines = std::make_unique<AudioLines>(clock, config, texts, ids, folders, queues,
                                             [] { return captureDeviceNames(); });
        for (int n : {5, 6})
            QObject::connect(&lines->line(n), &LineRecorder::levelChanged, [this, n](int level) {
                loudest[n] = std::max(loudest[n], level);
                last[n] = level;
            });
        tone = dir.path() + QStringLiteral("/tone.wav");
        TWave wave;
        writeLineWave(wave, QByteArray(2 * 8000, char(228)));
        wave.SaveToFile(tone);
    }

    // Sound played into the line's sink reaches its recorder as loud level events; then the
    // line hears silence again.
    bool hears(int n)
    {
        loudest[n] = -1;
        QProcess paplay;
        paplay.start(QStringLiteral("paplay"),
                     {QStringLiteral("-d"), QStringLiteral("line%1").arg(n), tone});
        const bool heard = processEventsUntil([&] { return loudest[n] >= 50; }, 15000);
        paplay.waitForFinished(10000);
        last[n] = -1;
        return heard && processEventsUntil([&] { return last[n] == 0; }, 15000);
    }

    bool listening(int n) { return lines->line(n).AudioRecorder().Active(); }

    // What the window shows and what the recorder does agree, and no run step is pending.
    void expectSwitched(int n, bool on)
    {
        SCOPED_TRACE(n);
        LineRecorder& line = lines->line(n);
        if (!on)
            line.AudioRecorder().WaitForStop();
        EXPECT_EQ(listening(n), on);
        EXPECT_EQ(lines->player(n).lineActive(), on);
        EXPECT_EQ(lines->player(n).enabled(LinePlayer::Button::Redare), on);
        EXPECT_FALSE(line.TMCanal().isActive()) << "switching a line off judges no run";
        if (!on) {
            EXPECT_EQ(lines->player(n).caption(), QStringLiteral("Linia %1 (inactivă)").arg(n));
        }
    }

    QTemporaryDir dir;
    RecorderFolders folders;
    ManualClock clock{QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0))};
    RunningConfig config;
    MessageTexts texts;
    RecordIdGenerator ids{clock};
    HandOffQueues queues;
    std::unique_ptr<AudioLines> lines;
    std::map<int, int> loudest;
    std::map<int, int> last;
    QString tone;
};

TEST_F(LineOptionsAudioTest, SetSwitchesRealLinesOnAndOff)
{
    lines->StartLinii();
    ASSERT_TRUE(processEventsUntil([&] { return listening(5); }));
    expectSwitched(5, true);
    expectSwitched(6, false);
    ASSERT_TRUE(hears(5)) << "line 5 records what is played into its sink";

    // Line 5 off, line 6 on. The silence before the switch is longer than the hang time, so
    // the closing recorder's last level would ask for a run step if it were let.
    clock.advanceMs(60000);
    config.lines[4].active = false;
    config.lines[5].active = true;
    lines->applyLineOptions();
    expectSwitched(5, false);
    expectSwitched(6, true);
    ASSERT_TRUE(hears(6));
    EXPECT_TRUE(QDir(folders.MessagesFolder).isEmpty()) << "nothing was judged and handed off";

    // A device that is not there: the line is off even with "Activ" on.
    config.lines[5].deviceName = QStringLiteral("no-such-device");
    config.lines[4].active = true;
    lines->applyLineOptions();
    expectSwitched(6, false);
    expectSwitched(5, true);
    ASSERT_TRUE(hears(5)) << "line 5 records again after being switched back on";
    lines->flushAll();
}

} // namespace
