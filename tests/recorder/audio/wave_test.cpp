#include "recorder/audio/linetemplate.h"
#include "recorder/audio/wave.h"
#include "recorder/audio/wavefileerror.h"
#include "tests/recorder/audio/wavetestimages.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace wavetest;

namespace {

std::unique_ptr<TWave> waveOf(const QByteArray& image)
{
    auto wave = std::make_unique<TWave>();
    wave->setImage(image);
    return wave;
}

// A line-format wave holding exactly `samples`.
std::unique_ptr<TWave> lineWave(const QByteArray& samples)
{
    return waveOf(lineHeader(quint32(samples.size())) + samples);
}

// Reads every sample through BeginRead/Read in small steps.
QByteArray readAll(TWave& wave)
{
    QByteArray out;
    if (!wave.BeginRead())
        return out;
    char buffer[7];
    qint64 got = 0;
    while ((got = wave.Read(buffer, sizeof(buffer))) > 0)
        out.append(buffer, got);
    wave.EndRead();
    return out;
}

// A stored prompt as an editor writes it: a chunk before "fmt ", an odd data chunk with its
// pad byte, and list and cue chunks after the data.
QByteArray promptImage(const QByteArray& samples, const QByteArray& fmtBody = pcm18())
{
    return riff(chunk("LIST", "INFO" + chunk("ISFT", "sox")) + chunk("fmt ", fmtBody) +
                chunk("data", samples) + chunk("LIST", "INFO" + chunk("ICMT", "hello")) +
                chunk("cue ", le32(0)));
}

// --- Parse ------------------------------------------------------------------------------

TEST(WaveParseTest, TheSilentTemplateIsAWaveOfTwoSilentSamples)
{
    EXPECT_EQ(lineTemplateImage(), lineTemplate());
    auto wave = waveOf(lineTemplate());
    ASSERT_TRUE(wave->Valid()) << wave->invalidReason().toStdString();
    EXPECT_EQ(wave->DataSize(), 2);
    EXPECT_EQ(wave->DataOffset(), 44);
    EXPECT_EQ(wave->Length(), 0);
    EXPECT_EQ(wave->PCMFormat(), TPCMFormat::Mono8Bit8000Hz);
    // The 16-byte form reads as the same format as the 18-byte form.
    EXPECT_EQ(wave->WaveFormat(), lineWaveFormat());
    EXPECT_EQ(wave->samples(), QByteArrayView("\x80\x80"));
    EXPECT_TRUE(wave->invalidReason().isEmpty());
}

struct AcceptedImage
{
    const char* name;
    QByteArray image;
    qint64 dataOffset;
    QByteArray samples;
};

TEST(WaveParseTest, AcceptsTheFormsWaveFilesComeIn)
{
    const QByteArray odd = samplePattern(5);
    const AcceptedImage cases[] = {
        {"18-byte fmt", riff(chunk("fmt ", pcm18()) + chunk("data", odd)), 46, odd},
        {"14-byte fmt", riff(chunk("fmt ", pcm16().first(14)) + chunk("data", odd)), 42, odd},
        {"extra bytes in fmt", riff(chunk("fmt ", pcm16() + le16(2) + "ab") + chunk("data", odd)),
         48, odd},
        {"fmt larger than its record", riff(chunk("fmt ", pcm18() + "xyzw") + chunk("data", odd)),
         50, odd},
        {"odd chunks before and between, padded",
         riff(chunk("JUNK", "abc") + chunk("fmt ", pcm16()) + chunk("fact", "q") +
              chunk("data", odd)),
         66, odd},
        {"list and cue chunks after the data", promptImage(odd), 70, odd},
        {"odd data without its pad byte",
         (riff(chunk("fmt ", pcm18()) + chunk("data", odd))).chopped(1), 46, odd},
        {"RIFF size never closed", riff(chunk("fmt ", pcm18()) + chunk("data", odd), 0xFFFFFFFF),
         46, odd},
        {"empty data chunk", riff(chunk("fmt ", pcm18()) + chunk("data", {})), 46, {}},
    };
    for (const AcceptedImage& c : cases) {
        SCOPED_TRACE(c.name);
        auto wave = waveOf(c.image);
        ASSERT_TRUE(wave->Valid()) << wave->invalidReason().toStdString();
        EXPECT_EQ(wave->DataOffset(), c.dataOffset);
        EXPECT_EQ(wave->DataSize(), c.samples.size());
        EXPECT_EQ(readAll(*wave), c.samples);
    }
}

struct RefusedImage
{
    const char* name;
    QByteArray image;
    // A word the failure names.
    const char* failureMentions;
};

TEST(WaveParseTest, RefusesMalformedImagesWithAReason)
{
    const QByteArray fmt = chunk("fmt ", pcm18());
    const QByteArray data = chunk("data", "\x80\x80\x80\x80");
    const RefusedImage cases[] = {
        {"empty", {}, "empty"},
        {"RIFF alone", "RIFF", "RIFF WAVE"},
        {"another form", "RIFF" + le32(4) + "AVI ", "RIFF WAVE"},
        {"RIFF size below the form type", riff(fmt + data, 2), "RIFF size"},
        {"nothing inside", riff({}), "\"fmt \""},
        {"RIFF size hides the data chunk", riff(fmt + data, 4 + 26), "\"data\""},
        {"fmt shorter than 14", riff(chunk("fmt ", pcm16().first(12)) + data), "shorter"},
        {"fmt claims 4 GB", riff(chunk("fmt ", pcm18(), 0xFFFFFFFF) + data), "claims"},
        {"fmt cut off", riff(chunk("fmt ", pcm18())).chopped(8), "claims"},
        {"extra size beyond fmt", riff(chunk("fmt ", pcm16() + le16(40)) + data), "extra size"},
        {"no data chunk", riff(fmt + chunk("LIST", "abcd")), "\"data\""},
        {"data before fmt", riff(data + fmt), "\"data\""},
        {"data claims 4 GB", riff(fmt + chunk("data", "\x80\x80", 0xFFFFFFFF)), "claims"},
        {"data one byte short", riff(fmt + chunk("data", "\x80\x80", 3)), "claims"},
        {"data header cut off", riff(fmt + "da"), "\"data\""},
        {"chunk size skips past the end", riff(chunk("JUNK", "ab", 0xFFFFFFFE) + fmt + data),
         "\"fmt \""},
    };
    for (const RefusedImage& c : cases) {
        SCOPED_TRACE(c.name);
        auto wave = waveOf(c.image);
        EXPECT_FALSE(wave->Valid());
        EXPECT_TRUE(wave->invalidReason().contains(QLatin1String(c.failureMentions)))
            << wave->invalidReason().toStdString();
        EXPECT_EQ(wave->Length(), 0);
        EXPECT_EQ(wave->DataSize(), 0);
        EXPECT_FALSE(wave->WaveFormat());
        EXPECT_FALSE(wave->BeginRead());
        EXPECT_TRUE(wave->samples().isEmpty());
    }
}

TEST(WaveParseTest, EveryTruncationOfAFileIsAWaveOnlyOnceItsDataIsWhole)
{
    const QByteArray samples = samplePattern(9);
    const QByteArray image = promptImage(samples);
    const auto dataEnd = 70 + samples.size();
    for (qsizetype size = 0; size < image.size(); ++size) {
        SCOPED_TRACE(size);
        // An exact-size copy, so that the sanitizer sees any read past its end.
        auto wave = waveOf(QByteArray(image.constData(), size));
        EXPECT_EQ(wave->Valid(), size >= dataEnd);
        EXPECT_EQ(readAll(*wave), size >= dataEnd ? samples : QByteArray());
    }
}

TEST(WaveParseTest, RandomSizeFieldsNeverLeadOutsideTheImage)
{
    const QByteArray image = promptImage(samplePattern(9));
    // The RIFF size and every chunk size, as the chunks of promptImage lie.
    const qsizetype sizeFields[] = {4, 16, 40, 66, 84, 110};
    QRandomGenerator random(20240314);
    for (int round = 0; round < 2000; ++round) {
        QByteArray damaged = image;
        for (qsizetype at : sizeFields) {
            if (random.bounded(2) == 0)
                continue;
            // Small values, values near the real ones and huge ones alike.
            const quint32 value =
                random.bounded(3) == 0 ? random.generate() : random.bounded(quint32(image.size()));
            damaged.replace(at, 4, le32(value));
        }
        auto wave = waveOf(damaged);
        if (wave->Valid()) {
            EXPECT_LE(wave->DataOffset() + wave->DataSize(), damaged.size());
        }
        EXPECT_EQ(readAll(*wave).size(), wave->DataSize());
    }
}

// --- Append and insert ------------------------------------------------------------------

TEST(WaveAppendTest, ASecondRunOnTheTemplateGivesTheLineFileLayout)
{
    auto segment = waveOf(lineTemplate());
    const QByteArray run = samplePattern(8000);
    auto recorded = lineWave(run);
    ASSERT_TRUE(segment->Insert(segment->Length(), *recorded));
    EXPECT_EQ(segment->DataSize(), 8002);
    EXPECT_EQ(segment->Length(), 1000);
    EXPECT_EQ(segment->image().size(), 8048);
    // Rewritten with the 18-byte "fmt " chunk.
    EXPECT_EQ(segment->image(), QByteArray(lineHeader(8002) + "\x80\x80" + run));
}

TEST(WaveAppendTest, AnOddDataSizeCountsAPadByteThatIsNotThere)
{
    auto segment = waveOf(lineTemplate());
    const QByteArray first = samplePattern(8001, 1);
    const QByteArray second = samplePattern(5, 2);
    ASSERT_TRUE(segment->Insert(segment->Length(), *lineWave(first)));
    EXPECT_EQ(segment->image().size(), 46 + 8003);
    EXPECT_EQ(segment->image().first(8), QByteArray("RIFF" + le32(38 + 8003 + 1)));
    ASSERT_TRUE(segment->Valid()) << segment->invalidReason().toStdString();
    EXPECT_EQ(segment->DataSize(), 8003);

    // Appending to the odd image gives what a rewrite of all samples gives.
    ASSERT_TRUE(segment->Insert(segment->Length(), *lineWave(second)));
    EXPECT_EQ(segment->image(), QByteArray(lineHeader(8008) + "\x80\x80" + first + second));

    // A wave appended to itself doubles.
    auto doubled = lineWave(second);
    ASSERT_TRUE(doubled->Insert(doubled->Length(), *doubled));
    EXPECT_EQ(doubled->image(), QByteArray(lineHeader(10) + second + second));
}

TEST(WaveAppendTest, AnHourOfOneSecondAppendsGivesOneWholeSegment)
{
    // One hour of one-second runs, as a continuous line that speaks in short bursts builds
    // it. What each append costs is measured by bench/segment_bench.
    auto segment = waveOf(lineTemplate());
    auto run = lineWave(QByteArray(8000, '\x80'));
    for (int second = 0; second < 3600; ++second)
        ASSERT_TRUE(segment->Insert(segment->Length(), *run));
    EXPECT_EQ(segment->DataSize(), 28'800'002);
    EXPECT_EQ(segment->Length(), 3'600'000);
    EXPECT_EQ(segment->image().first(46), lineHeader(28'800'002));
}

struct InsertPosition
{
    const char* name;
    TPCMFormat format;
    qint64 targetBytes;
    qint64 positionMs;
    qint64 expectedByteOffset;
};

TEST(WaveInsertTest, APositionLandsOnAWholeSampleInsideTheData)
{
    const InsertPosition cases[] = {
        {"line, start", TPCMFormat::Mono8Bit8000Hz, 80, 0, 0},
        {"line, 1 ms = 8 bytes", TPCMFormat::Mono8Bit8000Hz, 80, 1, 8},
        {"line, beyond the end appends", TPCMFormat::Mono8Bit8000Hz, 80, 60'000, 80},
        {"line, negative is the start", TPCMFormat::Mono8Bit8000Hz, 80, -5, 0},
        // 8003 bytes have the length 1000 ms, whose 8000 bytes fall short of the end.
        {"line, at the rounded length is the end", TPCMFormat::Mono8Bit8000Hz, 8003, 1000, 8003},
        {"line, just before the length", TPCMFormat::Mono8Bit8000Hz, 8003, 999, 7992},
        // 220.5 bytes rounds to 221, cut to a whole 2-byte block.
        {"16-bit mono 22050 Hz, 5 ms", TPCMFormat::Mono16bit22050Hz, 400, 5, 220},
        // 529.2 bytes rounds to 529, cut to a whole 4-byte block.
        {"16-bit stereo 44100 Hz, 3 ms", TPCMFormat::Stereo16bit44100Hz, 800, 3, 528},
    };
    for (const InsertPosition& c : cases) {
        SCOPED_TRACE(c.name);
        TWave target;
        TWave other;
        ASSERT_TRUE(target.BeginRewritePCM(c.format));
        const QByteArray own(c.targetBytes, 'a');
        target.Write(own.constData(), own.size());
        target.EndRewrite();
        ASSERT_TRUE(other.BeginRewritePCM(c.format));
        other.Write("bbbb", 4);
        other.EndRewrite();

        ASSERT_TRUE(target.Insert(c.positionMs, other));
        QByteArray expected = own;
        expected.insert(c.expectedByteOffset, "bbbb");
        EXPECT_EQ(target.samples(), expected);
        EXPECT_EQ(target.DataOffset(), 46);
    }
}

struct RefusedInsert
{
    const char* name;
    std::function<void(TWave& target, TWave& other)> prepare;
};

TEST(WaveInsertTest, RefusedInsertsChangeNothing)
{
    QTemporaryDir dir;
    const QString emptyFile = dir.filePath(QStringLiteral("empty.wav"));
    ASSERT_TRUE(QFile(emptyFile).open(QIODevice::WriteOnly));
    const auto run = [](TWave& wave) {
        wave.setImage(lineHeader(3) + "abc");
    };
    const auto noSamples = [](TWave& wave) {
        wave.BeginRewritePCM(TPCMFormat::Mono8Bit8000Hz);
        wave.EndRewrite();
    };

    const RefusedInsert cases[] = {
        {"target without samples",
         [&](TWave& target, TWave& other) {
             noSamples(target);
             run(other);
         }},
        {"16-bit run into a line wave",
         [&](TWave& target, TWave& other) {
             target.setImage(lineTemplate());
             other.setImage(riff(chunk("fmt ", pcm16(1, 8000, 16)) + chunk("data", "abcd")));
         }},
        {"target loaded from a 0-byte file",
         [&](TWave& target, TWave& other) {
             target.LoadFromFile(emptyFile);
             EXPECT_FALSE(target.Valid());
             EXPECT_EQ(target.Length(), 0);
             run(other);
         }},
        {"target not a wave",
         [&](TWave& target, TWave& other) {
             target.setImage("[Channel 1]\r\nStart Date=2024-03-14\r\n");
             run(other);
         }},
        {"other without samples",
         [&](TWave& target, TWave& other) {
             target.setImage(lineTemplate());
             noSamples(other);
         }},
        {"other empty",
         [&](TWave& target, TWave&) {
             target.setImage(lineTemplate());
         }},
        {"extra bytes differ",
         [&](TWave& target, TWave& other) {
             target.setImage(riff(chunk("fmt ", pcm16() + le16(2) + "ab") + chunk("data", "x")));
             other.setImage(riff(chunk("fmt ", pcm16() + le16(2) + "cd") + chunk("data", "y")));
         }},
        {"target being played",
         [&](TWave& target, TWave& other) {
             target.setImage(lineTemplate());
             target.BeginRead();
             run(other);
         }},
        {"other being recorded",
         [&](TWave& target, TWave& other) {
             target.setImage(lineTemplate());
             other.BeginRewritePCM(TPCMFormat::Mono8Bit8000Hz);
             other.Write("abc", 3);
         }},
    };
    for (const RefusedInsert& c : cases) {
        SCOPED_TRACE(c.name);
        TWave target;
        TWave other;
        c.prepare(target, other);
        const QByteArray before = target.image();
        int changes = 0;
        QObject::connect(&target, &TWave::changing, &target, [&] { ++changes; });
        QObject::connect(&target, &TWave::changed, &target, [&] { ++changes; });

        EXPECT_FALSE(target.Insert(target.Length(), other));
        EXPECT_EQ(target.image(), before);
        EXPECT_EQ(changes, 0);
    }
}

TEST(WaveInsertTest, OnlyThePromptsDataChunkIsInserted)
{
    const QByteArray spoken = samplePattern(9);
    // The prompt has the 18-byte form, the template the 16-byte form: the same format.
    auto prompt = waveOf(promptImage(spoken));
    auto segment = waveOf(lineTemplate());
    ASSERT_TRUE(segment->Insert(segment->Length(), *prompt));
    EXPECT_EQ(segment->image(), QByteArray(lineHeader(11) + "\x80\x80" + spoken));

    // Inserted at the start of an image that has chunks after its data: rewritten whole,
    // the trailing chunks dropped.
    ASSERT_TRUE(prompt->Insert(0, *segment));
    EXPECT_EQ(prompt->image(), QByteArray(lineHeader(20) + "\x80\x80" + spoken + spoken));
}

// --- Rewrite and read -------------------------------------------------------------------

TEST(WaveRewriteTest, ReadingAndWritingOnlyInTheirStates)
{
    TWave wave;
    char buffer[8] = {};
    EXPECT_EQ(wave.Write("ab", 2), -1);
    EXPECT_FALSE(wave.EndRewrite());
    EXPECT_EQ(wave.Read(buffer, 8), -1);
    EXPECT_EQ(wave.Position(), -1);
    EXPECT_FALSE(wave.BeginRead()); // empty: not valid
    EXPECT_FALSE(wave.BeginRewritePCM(TPCMFormat::nonePCM));

    ASSERT_TRUE(wave.BeginRewritePCM(TPCMFormat::Mono16bit8000Hz));
    EXPECT_FALSE(wave.BeginRewritePCM(TPCMFormat::Mono8Bit8000Hz));
    EXPECT_FALSE(wave.BeginRead());
    EXPECT_FALSE(wave.Valid()); // a rewrite is open
    EXPECT_EQ(wave.Write("abc", 3), 3);
    EXPECT_EQ(wave.Write("de", 2), 2);
    EXPECT_EQ(wave.Position(), 5);
    ASSERT_TRUE(wave.EndRewrite());
    EXPECT_EQ(wave.PCMFormat(), TPCMFormat::Mono16bit8000Hz);
    EXPECT_EQ(wave.DataSize(), 5);
    EXPECT_EQ(wave.image().size(), 46 + 5);

    ASSERT_TRUE(wave.BeginRead());
    EXPECT_FALSE(wave.BeginRewritePCM(TPCMFormat::Mono8Bit8000Hz));
    wave.SetPosition(3);
    EXPECT_EQ(wave.Read(buffer, 8), 2);
    EXPECT_EQ(QByteArrayView(buffer, 2), "de");
    EXPECT_EQ(wave.Read(buffer, 8), 0);
    wave.SetPosition(-4);
    EXPECT_EQ(wave.Position(), 0);
    ASSERT_TRUE(wave.EndRead());
    EXPECT_FALSE(wave.EndRead());

    // Clearing ends a read: the wave is empty, ready, and not valid.
    ASSERT_TRUE(wave.BeginRead());
    wave.Clear();
    EXPECT_EQ(wave.State(), TWaveStreamState::wssReady);
    EXPECT_TRUE(wave.Empty());
    EXPECT_FALSE(wave.Valid());
    EXPECT_EQ(wave.Length(), 0);
}

// --- Files ------------------------------------------------------------------------------

TEST(WaveFileTest, SaveAndLoadKeepTheImageByteForByte)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Channel 1.wav"));
    auto segment = lineWave(samplePattern(8003));
    segment->SaveToFile(path);

    // The template saved over the longer segment file replaces it whole.
    auto silentTemplate = waveOf(lineTemplate());
    silentTemplate->SaveToFile(path);
    TWave loaded;
    loaded.LoadFromFile(path);
    EXPECT_EQ(loaded.image(), lineTemplate());

    segment->SaveToFile(path);
    loaded.LoadFromFile(path);
    EXPECT_EQ(loaded.image(), segment->image());
    EXPECT_TRUE(loaded.Valid());

    // A file that is not a wave loads without error and is not valid.
    const QString text = dir.filePath(QStringLiteral("Records.ini"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Channel 1]\r\n");
    file.close();
    loaded.LoadFromFile(text);
    EXPECT_FALSE(loaded.Valid());
    EXPECT_EQ(loaded.image(), QByteArray("[Channel 1]\r\n"));
}

TEST(WaveFileTest, FilesThatCannotBeOpenedThrow)
{
    QTemporaryDir dir;
    TWave wave;
    wave.setImage(lineTemplate());
    EXPECT_THROW(wave.LoadFromFile(dir.filePath(QStringLiteral("missing.wav"))), WaveFileError);
    EXPECT_EQ(wave.image(), lineTemplate()); // a failed load changes nothing
    EXPECT_THROW(wave.SaveToFile(dir.filePath(QStringLiteral("no folder/Export.wav"))),
                 WaveFileError);
}

} // namespace
