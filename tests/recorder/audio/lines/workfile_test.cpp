#include "recorder/audio/lines/segmentappend.h"
#include "recorder/audio/lines/workfile.h"
#include "recorder/audio/linetemplate.h"
#include "recorder/audio/wave.h"
#include "tests/support/linewaves.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void makeRun(TWave& run, char value, int bytes)
{
    const QByteArray samples(bytes, value);
    writeLineWave(run, samples);
}

class WorkFileTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    WorkFile file{dir.filePath(QStringLiteral("Channel 1.wav"))};
    TWave segment;
    TWave run;
};

TEST_F(WorkFileTest, EverySaveLeavesExactlyTheSegmentImageOnDisk)
{
    segment.setImage(lineTemplateImage());
    file.save(segment);
    EXPECT_EQ(readAll(file.path()), segment.image());
    // Odd and even runs, appended and saved one after another.
    for (int bytes : {8001, 8000, 3, 12000}) {
        makeRun(run, static_cast<char>(bytes % 200), bytes);
        ASSERT_TRUE(appendToSegment(segment, run));
        file.save(segment);
        ASSERT_EQ(readAll(file.path()), segment.image()) << bytes;
    }
    // Back to the template: the file shrinks to it.
    segment.setImage(lineTemplateImage());
    file.save(segment);
    EXPECT_EQ(readAll(file.path()), lineTemplateImage());
}

TEST_F(WorkFileTest, AFileChangedBySomeoneElseIsWrittenWhole)
{
    segment.setImage(lineTemplateImage());
    makeRun(run, 'a', 8000);
    appendToSegment(segment, run);
    file.save(segment);
    QFile other(file.path());
    ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
    other.write("something else entirely");
    other.close();
    appendToSegment(segment, run);
    file.save(segment);
    EXPECT_EQ(readAll(file.path()), segment.image());
}

TEST_F(WorkFileTest, AnAppendCutShortStillReadsAsThePreviousSegment)
{
    segment.setImage(lineTemplateImage());
    makeRun(run, 'a', 8000);
    appendToSegment(segment, run);
    file.save(segment);
    const QByteArray before = readAll(file.path());
    // A power cut after the new samples reached the disk but before the header did.
    TWave loaded;
    loaded.setImage(before + QByteArray(5000, 'b'));
    ASSERT_TRUE(loaded.Valid());
    EXPECT_EQ(loaded.DataSize(), 8002);
}

} // namespace
