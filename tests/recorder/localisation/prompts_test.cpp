#include "recorder/audio/lines/audiolines.h"
#include "recorder/audio/wave.h"
#include "recorder/core/recorderengine.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The delivered prompts of one language (data/prompts/<language>/).
QString deliveredPrompt(int language, const QString& name)
{
    return QStringLiteral(CALVETRA_SOURCE_DIR "/data/prompts/") + QString::number(language) + u'/' +
           name + u".wav"_s;
}

QByteArray fileImage(const QString& path)
{
    TWave wave;
    wave.LoadFromFile(path);
    return wave.image();
}

class PromptsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createMainDatabase();
        QString error;
        ASSERT_TRUE(engine.create(&error)) << qPrintable(error);
        for (const QString& name : AudioLines::kPromptNames)
            builtIn << prompt(name);
    }
    QByteArray prompt(const QString& name)
    {
        TWaveCollection& prompts = engine.lines().WaveTime;
        return prompts.Waves().Items(prompts.IndexOfName(name)).Wave().image();
    }
    void placePrompt(int language, const QString& name, const QString& from)
    {
        const QString dir = folder.path() + u"Wavs/"_s + QString::number(language) + u'/';
        ASSERT_TRUE(QDir().mkpath(dir));
        ASSERT_TRUE(QFile::copy(from, dir + name + u".wav"_s));
    }

    TestProgramFolder folder;
    ManualClock clock{QDateTime(QDate(2024, 11, 9), QTime(8, 30, 0))};
    RecorderEngine engine{clock, folder.path(), {}};
    QList<QByteArray> builtIn;
};

TEST_F(PromptsTest, TheLanguageFolderGivesWhatItHoldsAndTheOthersKeepTheirRecordings)
{
    ASSERT_NE(fileImage(deliveredPrompt(1, u"5"_s)), builtIn[5]) << "the test needs two sets";
    placePrompt(4, u"5"_s, deliveredPrompt(1, u"5"_s));
    placePrompt(1, u"7"_s, deliveredPrompt(1, u"7"_s)); // not consulted: language 4 has a folder
    // A damaged file leaves its item as it was.
    ASSERT_TRUE(QDir().mkpath(folder.path() + u"Wavs/4"_s));
    QFile bad(folder.path() + u"Wavs/4/6.wav"_s);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("RIFF but not a wave");
    bad.close();

    EXPECT_EQ(engine.lines().loadPrompts(folder.path(), 4), 1);
    for (int i = 0; i < AudioLines::kPromptNames.size(); ++i) {
        const QString& name = AudioLines::kPromptNames[i];
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(prompt(name), name == u"5" ? fileImage(deliveredPrompt(1, name)) : builtIn[i]);
    }
}

TEST_F(PromptsTest, WithoutTheLanguageFolderTheFolderOfLanguageOneServes)
{
    placePrompt(1, u"20x"_s, deliveredPrompt(1, u"20x"_s));
    placePrompt(1, u"0"_s, deliveredPrompt(1, u"0"_s));
    EXPECT_EQ(engine.lines().loadPrompts(folder.path(), 4), 2);
    EXPECT_EQ(prompt(u"20x"_s), fileImage(deliveredPrompt(1, u"20x"_s)));
    EXPECT_EQ(prompt(u"0"_s), fileImage(deliveredPrompt(1, u"0"_s)));
    EXPECT_EQ(prompt(u"1"_s), builtIn[1]);

    // No prompt folder at all: nothing changes.
    QDir(folder.path() + u"Wavs"_s).removeRecursively();
    EXPECT_EQ(engine.lines().loadPrompts(folder.path(), 0), 0);
    EXPECT_EQ(prompt(u"20x"_s), fileImage(deliveredPrompt(1, u"20x"_s)));
}

} // namespace
