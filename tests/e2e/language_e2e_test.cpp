// The recorder in the operator's language, on a real engine and its windows: a program folder
// with the delivered translation table and spoken prompts, the main database saying "Language"
// 1. The main window, the status bar and the events the recorder writes are English; the
// language editor switches to Romanian and everything follows at once, the spoken time of a
// continuous line included.
#include "recorder/archive/databaseconnections.h"
#include "recorder/archive/queuepump.h"
#include "recorder/archive/recordingarchive.h"
#include "recorder/audio/lines/audiolines.h"
#include "recorder/audio/lines/spokentime.h"
#include "recorder/audio/lines/tliniiaudio.h"
#include "recorder/audio/linetemplate.h"
#include "recorder/audio/wave.h"
#include "recorder/base/accesskeys.h"
#include "recorder/browser/calllistmodel.h"
#include "recorder/core/playbackactions.h"
#include "recorder/core/recorderengine.h"
#include "recorder/core/tdispecerat.h"
#include "recorder/localisation/ttranslate.h"
#include "shared/settingsstore.h"
#include "tests/support/linewaves.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class LanguageEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createMainDatabase(true);
        // The prompt folders of the ready program folder, as an installation has them.
        const QString wavs = QStringLiteral(CALVETRA_PROGRAM_DIR "/Wavs/");
        for (QDirIterator it(wavs, {u"*.wav"_s}, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString file = it.next();
            const QString target = folder.path() + u"Wavs/"_s + QDir(wavs).relativeFilePath(file);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
            ASSERT_TRUE(QFile::copy(file, target));
        }
        ASSERT_TRUE(QFileInfo::exists(folder.path() + u"Wavs/0/20x.wav"_s));
        ASSERT_TRUE(QFileInfo::exists(folder.path() + u"Wavs/1/20x.wav"_s));
        {
            Database main(u"setup"_s, TestProgramFolder::key());
            main.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
            ASSERT_TRUE(SettingsStore(main).SetParam_Integer(u"Language"_s, 1));
        }
        QString error;
        ASSERT_TRUE(engine.create(&error)) << qPrintable(error);
        window = std::make_unique<TDispecerat>(engine);
        window->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return engine.core().StartupDone; }, 10000));
    }

    // A recording of recorder line 2 ("102") as the line leaves it in the drop folder.
    void handOff(const QString& code)
    {
        const QString drop = engine.core().folders().MessagesFolder;
        TWave wave;
        writeLineWave(wave, distinctSamples(8000));
        QFile wav(drop + u"A2_"_s + code + u".wav"_s);
        ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
        wav.write(wave.image());
        wav.close();
        QFile msg(drop + u"M2_"_s + code + u".msg"_s);
        ASSERT_TRUE(msg.open(QIODevice::WriteOnly));
        msg.write((u"2024-03-14\r\n10:04:00\r\n102\r\n00:00:01\r\n0\r\n2\r\nA2_"_s + code +
                   u".wav\r\n\r\n"_s)
                      .toUtf8());
    }
    // Hands a recording in and waits for the event the store writes.
    QString storedEvent(const QString& code)
    {
        const qsizetype before = engine.core().events().lines().size();
        handOff(code);
        const bool written = QTest::qWaitFor(
            [&] {
                engine.archive().pump().TMVerificaTimer();
                return engine.core().events().lines().size() > before;
            },
            20000);
        return written ? engine.core().events().lines().constLast() : QString();
    }
    // The samples a continuous line speaks before a stretch of speech at `time`.
    QByteArray spokenTime(const QString& time)
    {
        // A segment as a line starts it: the line template, its two silent samples.
        TWave segment;
        segment.setImage(lineTemplateImage());
        AdaugaOra(segment, engine.lines().WaveTime, time);
        return segment.samples().toByteArray().mid(2);
    }
    QByteArray promptFiles(int language, const QStringList& names)
    {
        QByteArray samples;
        for (const QString& name : names) {
            TWave wave;
            wave.LoadFromFile(folder.path() + u"Wavs/"_s + QString::number(language) + u'/' + name +
                              u".wav"_s);
            samples += wave.samples().toByteArray();
        }
        return samples;
    }

    TestProgramFolder folder;
    ManualClock clock{QDateTime(QDate(2024, 3, 14), QTime(10, 5))};
    RecorderEngine engine{clock, folder.path(), {}};
    std::unique_ptr<TDispecerat> window;
};

TEST_F(LanguageEndToEndTest, EnglishFromTheStartThenRomanianFromTheEditorAtOnce)
{
    // 10:20:30 is spoken "10", "20", "30".
    const QStringList spoken = {u"10"_s, u"20"_s, u"30"_s};
    ASSERT_NE(promptFiles(0, spoken), promptFiles(1, spoken)) << "two different prompt sets";

    EXPECT_EQ(window->Action1->text(), u"Log in"_s);
    EXPECT_EQ(AccessKeys::plain(window->Ribbon->tabText(2)), u"Settings"_s);
    EXPECT_EQ(window->Playback->Action5->toolTip(), u"Play (F5)"_s);
    EXPECT_EQ(window->LiniiAudio->windowTitle(), u"Audio lines"_s);
    EXPECT_EQ(engine.callList().headerData(0, Qt::Horizontal).toString(), u"Date"_s);
    engine.core().Timer2Timer();
    EXPECT_EQ(window->statusPanelLabel(0)->text(), u"Date: 2024-03-14"_s);
    EXPECT_EQ(window->statusPanelLabel(3)->text(), u"Ready"_s);
    EXPECT_EQ(storedEvent(u"20240314100401"_s),
              u"[2024-03-14 10:05:00] = Recording stored : 102"_s);
    EXPECT_TRUE(spokenTime(u"10:20:30"_s) == promptFiles(1, spoken)) << "the English prompts";

    // The language editor: Romanian chosen and saved.
    TTranslate* editor = window->Translate;
    editor->show();
    ASSERT_EQ(editor->ComboBox1->itemText(0), u"Română"_s);
    EXPECT_EQ(editor->ComboBox1->currentIndex(), 1);
    editor->ComboBox1->setCurrentIndex(0);
    editor->AdvSmoothButton1Click();
    ASSERT_FALSE(editor->isVisible());

    EXPECT_EQ(window->Action1->text(), u"Deschide"_s);
    EXPECT_EQ(AccessKeys::plain(window->Ribbon->tabText(2)), u"Setări"_s);
    EXPECT_EQ(window->LiniiAudio->windowTitle(), u"Linii audio"_s);
    EXPECT_EQ(engine.callList().headerData(0, Qt::Horizontal).toString(), u"Data"_s);
    EXPECT_EQ(window->statusPanelLabel(3)->text(), u"Pregătit"_s);
    engine.core().Timer2Timer();
    EXPECT_EQ(window->statusPanelLabel(0)->text(), u"Data: 2024-03-14"_s);
    EXPECT_EQ(storedEvent(u"20240314100402"_s), u"[2024-03-14 10:05:00] = Mesaj preluat : 102"_s);
    EXPECT_TRUE(spokenTime(u"10:20:30"_s) == promptFiles(0, spoken)) << "the Romanian prompts";

    // The choice is kept for the next start.
    EXPECT_EQ(engine.core().settings().GetParam_Integer(u"Language"_s, -1), 0);
}

} // namespace
