#include "recorder/audio/lines/linefiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(LineFilesTest, NamesCarryTheLineDigitAndTheCodeWithoutSeparators)
{
    const QString code = QStringLiteral("2024030514070904212345678");
    EXPECT_EQ(LineFiles::audioFileName(1, code),
              QStringLiteral("A1_2024030514070904212345678.wav"));
    EXPECT_EQ(LineFiles::messageFileName(1, code),
              QStringLiteral("M1_2024030514070904212345678.msg"));
    EXPECT_EQ(LineFiles::workFileName(8), QStringLiteral("Channel 8.wav"));
}

TEST(LineFilesTest, MessageFileIsEightCrLfLinesAndParsesBack)
{
    LineFiles::RecordingMessage m;
    m.date = QDate(2024, 3, 5);
    m.time = QTime(9, 5, 7);
    m.lineId = QStringLiteral("002");
    m.duration = QStringLiteral("00:00:12");
    m.lineType = 3;
    m.audioFile = QStringLiteral("A2_1.wav");
    EXPECT_EQ(
        m.toBytes(),
        QByteArray("2024-03-05\r\n09:05:07\r\n002\r\n00:00:12\r\n3\r\n002\r\nA2_1.wav\r\n\r\n"));
    const auto back = LineFiles::RecordingMessage::parse(m.toBytes());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->date, m.date);
    EXPECT_EQ(back->time, m.time);
    EXPECT_EQ(back->lineType, 3);
    EXPECT_EQ(back->audioFile, m.audioFile);

    const struct
    {
        const char* name;
        const char* bytes;
    } bad[] = {
        {"empty", ""},
        {"one line", "2024-03-05\r\n"},
        {"a date in another format", "05.03.2024\r\n09:05:07\r\na\r\nb\r\n0\r\na\r\nf\r\n\r\n"},
        {"a type that is no number", "2024-03-05\r\n09:05:07\r\na\r\nb\r\nx\r\na\r\nf\r\n\r\n"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(LineFiles::RecordingMessage::parse(QByteArray(c.bytes)));
    }
}

TEST(LineFilesTest, ARecordingCodeNamesTheMomentOfItsClose)
{
    const struct
    {
        const char* name;
        const char* code;
        std::optional<QDateTime> when;
    } cases[] = {
        {"a code", "2024030514070904212345678", QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 42))},
        {"too short", "2024030514070", std::nullopt},
        {"not digits", "2024-03-05 14:07:09.04212", std::nullopt},
        {"no such day", "2024023014070904212345678", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LineFiles::codeTime(QString::fromLatin1(c.code)), c.when);
    }
}

TEST(LineFilesTest, StateFileKeepsOtherLinesAndMissingSectionsReadAsNothing)
{
    QTemporaryDir dir;
    const LineFiles::SegmentState state(dir.filePath(LineFiles::kStateFileName));
    EXPECT_FALSE(state.recordingTime(4));
    ASSERT_TRUE(state.write(1, QDate(2024, 3, 5), QTime(10, 0, 0)));
    ASSERT_TRUE(state.write(2, QDate(2024, 3, 6), QTime(11, 0, 0)));
    ASSERT_TRUE(state.write(1, QDate(2024, 3, 7), QTime(12, 0, 0)));
    EXPECT_EQ(state.recordingTime(1), QTime(12, 0, 0));
    EXPECT_EQ(state.recordingDate(1), QDate(2024, 3, 7));
    EXPECT_EQ(state.recordingDate(2), QDate(2024, 3, 6));
    EXPECT_FALSE(state.recordingDate(4));
    EXPECT_TRUE(
        readAll(dir.filePath(LineFiles::kStateFileName))
            .startsWith("[Channel 1]\r\nRecording time=12:00:00\r\nRecording date=2024-03-07\r\n"));
}

class CloseSegmentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(work);
        QFile f(work + LineFiles::workFileName(2));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("RIFF segment bytes");
    }

    QTemporaryDir dir;
    QString work = dir.path() + QStringLiteral("/Temp/");
    QString drop = dir.path() + QStringLiteral("/Messages/");
    LineFiles::RecordingMessage message{QDate(2024, 3, 5),
                                        QTime(9, 5, 7),
                                        QStringLiteral("002"),
                                        QStringLiteral("00:00:12"),
                                        0,
                                        {},
                                        {}};
};

TEST_F(CloseSegmentTest, AudioThenMessageAppearAndTheWorkFileGoes)
{
    QDir().mkpath(drop);
    const auto closed = LineFiles::closeSegment(2, QStringLiteral("77"), work, drop, message);
    EXPECT_EQ(readAll(drop + closed.audioFile), "RIFF segment bytes");
    EXPECT_FALSE(QFile::exists(work + LineFiles::workFileName(2)));
    const auto written = LineFiles::RecordingMessage::parse(readAll(drop + closed.messageFile));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->audioFile, QStringLiteral("A2_77.wav"));
    EXPECT_EQ(QDir(drop).entryList(QDir::Files).size(), 2) << "a temporary file was left";
}

TEST_F(CloseSegmentTest, FailedCopyDeletesNothingAndWritesNoMessage)
{
    EXPECT_THROW(LineFiles::closeSegment(2, QStringLiteral("77"), work, drop, message),
                 std::runtime_error);
    EXPECT_TRUE(QFile::exists(work + LineFiles::workFileName(2)));
    EXPECT_FALSE(QFile::exists(drop + LineFiles::messageFileName(2, QStringLiteral("77"))));
}

} // namespace
