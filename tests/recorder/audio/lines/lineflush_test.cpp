// Lines whose recorder really runs, on the test double of the capture device.
#include "recorder/archive/handoffqueues.h"
#include "recorder/archive/recordids.h"
#include "recorder/audio/device/audiorecorder.h"
#include "recorder/audio/lines/audiolines.h"
#include "recorder/audio/lines/linefiles.h"
#include "recorder/audio/lines/linerecorder.h"
#include "recorder/audio/linetemplate.h"
#include "recorder/audio/wavecollection.h"
#include "recorder/base/runningconfig.h"
#include "recorder/core/recordercore.h"
#include "tests/recorder/audio/device/fakewavedevices.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(LineFlushTest, ClosingDuringSpeechHandsOffTheKeptRun)
{
    QTemporaryDir dir;
    const QString work = dir.path() + QStringLiteral("/Temp/");
    const QString drop = dir.path() + QStringLiteral("/Messages/");
    QDir().mkpath(drop);
    ManualClock clock;
    RunningConfig config;
    config.lines[0].active = true;
    RecordIdGenerator ids(clock);
    TWaveStorage silentTemplate;
    silentTemplate.Wave().setImage(lineTemplateImage());
    TWaveCollection prompts;
    QStringList queued;
    const LineContext context{clock, config, ids, work, drop, silentTemplate, prompts};
    LineRecorder line(1, context);
    QObject::connect(&line, &LineRecorder::recordingHandedOff, &line,
                     [&](const QString& f) { queued << f; });
    auto device = std::make_shared<FakeCaptureDevice>();
    line.AudioRecorder().SetBackendFactory(fakeCaptureFactory(device));
    line.start({}, {}, false, false, -1);
    ASSERT_TRUE(line.AudioRecorder().Active());

    // 12 s of speech, still going on when the program closes.
    device->feed(QByteArray(12 * 8000, char(200)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return device->drained(); }, 5000));
    line.flush();

    EXPECT_FALSE(line.AudioRecorder().Active()) << "a closing line does not restart";
    ASSERT_EQ(queued.size(), 1);
    TWave handedOff;
    handedOff.LoadFromFile(drop + QDir(drop).entryList({QStringLiteral("A1_*")}).value(0));
    EXPECT_EQ(handedOff.DataSize(), 2 + 12 * 8000);
}

TEST(AudioLinesTest, BuiltInPromptsAreTwentyEightLineFormatWaves)
{
    TestProgramFolder folder;
    folder.createMainDatabase(true);
    ManualClock clock;
    RecorderCore core(clock, folder.path());
    QString error;
    ASSERT_TRUE(core.FormCreate(&error)) << qPrintable(error);
    HandOffQueues queues;
    AudioLines lines(core.clock(), core.config(), core.ids(), core.folders(), queues,
                     [] { return QStringList(); });
    ASSERT_EQ(lines.WaveTime.Waves().Count(), 28);
    for (int i = 0; i < 28; ++i) {
        const TWaveItem& item = lines.WaveTime.Waves().Items(i);
        EXPECT_EQ(item.Name(), AudioLines::kPromptNames[i]);
        EXPECT_TRUE(item.Wave().SameFormat(lines.Temp.Wave())) << qPrintable(item.Name());
        EXPECT_GT(item.Wave().Length(), 200) << qPrintable(item.Name());
    }
}

} // namespace
