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
        SCOPED_TRACE(QStringLiteral("a run of %1 bytes").arg(bytes).toStdString());
        makeRun(run, static_cast<char>(bytes % 200), bytes);
        ASSERT_TRUE(appendToSegment(segment, run));
        file.save(segment);
        ASSERT_EQ(readAll(file.path()), segment.image());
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

TEST_F(WorkFileTest, AnAppendCutShortKeepsEverySamplePresent)
{
    const struct
    {
        const char* name;
        int savedBytes; // samples described by the header on disk
        int tailBytes;  // samples behind them whose header rewrite never happened
    } cases[] = {
        {"even data, even tail", 8000, 5000},
        {"odd data: the tail follows the last sample, no pad byte", 8001, 3},
        {"nothing behind the data", 8000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        segment.setImage(lineTemplateImage());
        makeRun(run, 'a', c.savedBytes);
        appendToSegment(segment, run);
        file.save(segment);
        const QByteArray tail(c.tailBytes, 'b');
        QFile cut(file.path());
        ASSERT_TRUE(cut.open(QIODevice::Append));
        cut.write(tail);
        cut.close();

        // The file still reads as the previous segment ...
        TWave asWave;
        asWave.LoadFromFile(file.path());
        ASSERT_TRUE(asWave.Valid());
        EXPECT_EQ(asWave.DataSize(), 2 + c.savedBytes);
        // ... and as the work file it holds every sample present.
        TWave loaded;
        file.load(loaded);
        ASSERT_TRUE(loaded.Valid());
        EXPECT_EQ(loaded.samples().toByteArray(),
                  QByteArray("\x80\x80") + QByteArray(c.savedBytes, 'a') + tail);
        // The next save writes it whole, header included.
        makeRun(run, 'c', 10);
        appendToSegment(loaded, run);
        file.save(loaded);
        EXPECT_EQ(readAll(file.path()), loaded.image());
    }
}

TEST_F(WorkFileTest, AFileWithAChunkAfterItsDataIsLoadedAsItIs)
{
    segment.setImage(lineTemplateImage());
    makeRun(run, 'a', 100);
    appendToSegment(segment, run);
    // A chunk behind the data, counted in the RIFF size: not samples.
    QByteArray image = segment.image() + QByteArray("LIST\x04\0\0\0abcd", 12);
    const quint32 riff = quint32(image.size() - 8);
    for (int i = 0; i < 4; ++i)
        image[4 + i] = char((riff >> (8 * i)) & 0xFF);
    QFile f(file.path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(image);
    f.close();
    TWave loaded;
    file.load(loaded);
    EXPECT_EQ(loaded.image(), image);
    EXPECT_EQ(loaded.DataSize(), 102);
}

} // namespace
