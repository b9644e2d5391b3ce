// "Opţiuni" over the real devices of the private sound server of tools/test-audio.sh (skipped
// without it): the device lists follow a sink unloaded and loaded again while the window is
// open, and the meter shows the level of the device being chosen, or the line's own level when
// a line captures from it.
#include "recorder/audio/device/capturedevicewatch.h"
#include "recorder/audio/wave.h"
#include "recorder/dialogs/devicelevelmeter.h"
#include "recorder/dialogs/toptiuni.h"
#include "tests/recorder/dialogs/optionsfixture.h"
#include "tests/support/deliveredtexts.h"
#include "tests/support/linewaves.h"
#include "tests/support/unloadedsink.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class OptionsDevicesTest : public OptionsFixture
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("CALVETRA_TEST_AUDIO"))
            GTEST_SKIP() << "no test audio lines (tools/test-audio.sh start DIR)";
        OptionsFixture::SetUp();
        s.SetParam_String(u"Device channel8"_s, u"line8"_s);
        startUp({u"line1"_s, u"line8"_s});
        TranslationStore translations;
        openDeliveredTexts(db, translations, 1);
        dialog.applyTexts(translations);
        dialog.setDeviceWatch(&watch);
        dialog.setLevelMeter(&meter);
    }
    void TearDown() override
    {
        player.kill();
        player.waitForFinished(3000);
        if (dialog.isVisible())
            dialog.reject();
    }

    // Chooses `name` for line `line` as the technician does.
    void choose(int line, const QString& name)
    {
        QComboBox* list = dialog.Devices[size_t(line - 1)];
        const int index = list->findData(name);
        ASSERT_GE(index, 0) << qPrintable(name);
        list->setCurrentIndex(index);
        Q_EMIT list->activated(index);
    }
    void play(const QString& line, int seconds)
    {
        TWave wave;
        writeLineWave(wave, distinctSamples(qsizetype(seconds) * 8000));
        const QString file = folder.path() + u"sound.wav"_s;
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(wave.image());
        f.close();
        player.start(u"paplay"_s, {u"-d"_s, line, file});
        ASSERT_TRUE(player.waitForStarted(5000));
    }

    CaptureDeviceWatch watch;
    DeviceLevelMeter meter{[](const QString& name) {
        return name == u"line4" ? 2 : 0;
    }};
    TOptiuni dialog{options};
    QProcess player;
};

TEST_F(OptionsDevicesTest, TheListsFollowASinkThatGoesAndComesBackAndKeepTheEdits)
{
    dialog.show();
    QComboBox* eighth = dialog.Devices[7];
    ASSERT_TRUE(QTest::qWaitFor([&] { return eighth->findData(u"line5"_s) >= 0; }, 10000))
        << "the watch's list did not arrive";
    EXPECT_EQ(eighth->currentText(), u"line8 - Line 8"_s) << "each device with its description";
    EXPECT_LT(eighth->findData(u"play1"_s), 0);
    dialog.LineIds[0]->setText(u"edited"_s);
    choose(2, u"line3"_s);

    UnloadedSink sink;
    ASSERT_TRUE(sink.unload(u"line8"_s));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return eighth->currentText() == u"line8 (absent)"_s; }, 10000))
        << qPrintable(eighth->currentText());
    EXPECT_LT(dialog.Devices[0]->findData(u"line8"_s), 0) << "gone from every list";
    EXPECT_EQ(dialog.LineIds[0]->text(), u"edited"_s) << "the other edits stay";
    EXPECT_EQ(dialog.Devices[1]->currentData().toString(), u"line3"_s);

    ASSERT_TRUE(sink.load());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return eighth->currentText() == u"line8 - Line 8"_s; }, 10000))
        << "the device that came back is chosen again";
    dialog.reject();
    EXPECT_FALSE(watch.isRunning()) << "closed, the window lists nothing";
}

TEST_F(OptionsDevicesTest, TheMeterShowsTheChosenDeviceOrTheLineThatCapturesFromIt)
{
    dialog.show();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return dialog.Devices[0]->findData(u"line6"_s) >= 0; }, 10000));
    dialog.PageControl1->setCurrentIndex(3);
    EXPECT_TRUE(dialog.LevelMeter->isVisible());
    choose(1, u"line6"_s);
    EXPECT_EQ(dialog.meteredLine(), 1);
    EXPECT_TRUE(meter.capturing());
    EXPECT_EQ(dialog.LevelCaption->text(), u"Level of device line6"_s);
    ASSERT_NO_FATAL_FAILURE(play(u"line6"_s, 6));
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.LevelMeter->value() >= 40; }, 8000))
        << dialog.LevelMeter->value();

    // Line 2 captures from line4: its level is shown, the device is not opened again.
    choose(3, u"line4"_s);
    EXPECT_EQ(dialog.meteredLine(), 3);
    EXPECT_FALSE(meter.capturing());
    EXPECT_EQ(dialog.LevelCaption->text(), u"Level of line 2, which records from line4"_s);
    EXPECT_EQ(dialog.LevelMeter->accessibleName(), dialog.LevelCaption->text());
    meter.lineLevel(2, 64);
    EXPECT_EQ(dialog.LevelMeter->value(), 64);

    // Another page, or the window closed: the meter lets every device go.
    choose(1, u"line6"_s);
    dialog.PageControl1->setCurrentIndex(0);
    EXPECT_FALSE(meter.capturing());
    dialog.PageControl1->setCurrentIndex(3);
    dialog.reject();
    EXPECT_FALSE(meter.capturing());
}

} // namespace
