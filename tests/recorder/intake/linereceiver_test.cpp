#include "recorder/intake/linereceiver.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

struct WideCharacterCase
{
    const char* name;
    // A call-detail line in UTF-8 whose characters take this many bytes each.
    const char* line;
};

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const WideCharacterCase& row, std::ostream* os)
{
    *os << row.name;
}

class LineReceiverSplitTest : public ::testing::TestWithParam<WideCharacterCase>
{};

// Wherever the connection cuts the bytes, a character comes out whole: the line, its CR LF and
// the next line are cut at every byte position, and also fed one byte at a time.
TEST_P(LineReceiverSplitTest, EverySplitPositionGivesTheSameLines)
{
    const QByteArray line(GetParam().line);
    const QByteArray stream = line + "\r\n" + "next\r\n";
    const QStringList expected{QString::fromUtf8(line), QStringLiteral("next")};
    ASSERT_FALSE(expected[0].contains(QChar::ReplacementCharacter));

    for (qsizetype at = 0; at <= stream.size(); ++at) {
        SCOPED_TRACE(
            QStringLiteral("split after byte %1 of %2").arg(at).arg(stream.size()).toStdString());
        LineReceiver receiver;
        QStringList lines = receiver.receive(stream.left(at)).lines;
        lines += receiver.receive(stream.mid(at)).lines;
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(receiver.pendingBytes(), 0);
    }

    SCOPED_TRACE("one byte at a time");
    LineReceiver receiver;
    QStringList lines;
    for (const char byte : stream)
        lines += receiver.receive(QByteArray(1, byte)).lines;
    EXPECT_EQ(lines, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, LineReceiverSplitTest,
    ::testing::Values(WideCharacterCase{"TwoByte", "^C_SMDR|3@|Ștefan Bălan|4@|ăâî|5@|"},
                      WideCharacterCase{"ThreeByte", "^C_SMDR|3@|€ 120|4@|→☎|5@|"},
                      WideCharacterCase{"FourByte", "^C_SMDR|3@|😀|4@|𝄞𝄞|5@|"}),
    [](const auto& row) { return std::string(row.param.name); });

struct BoundCase
{
    const char* name;
    qsizetype extraAsciiBytes; // after the three-byte characters
    bool kept;
};

// The bound counts bytes, not characters: a line of three-byte characters is kept up to the
// limit and dropped one byte past it, and the line after it comes through either way.
TEST(LineReceiverBoundTest, TheLimitCountsBytesOfWideCharacters)
{
    const QByteArray euro("€");
    const qsizetype euros = LineReceiver::kMaxLineBytes / euro.size();
    const qsizetype rest = LineReceiver::kMaxLineBytes - euros * euro.size();
    const BoundCase cases[] = {
        {"exactly at the limit", rest, true},
        {"one byte past the limit", rest + 1, false},
    };
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray line = euro.repeated(euros) + QByteArray(c.extraAsciiBytes, 'x');
        const QByteArray stream = line + "\nnext\n";
        LineReceiver receiver;
        QStringList lines;
        int dropped = 0;
        // In chunks of the socket's read size, which cut the characters here and there.
        for (qsizetype at = 0; at < stream.size(); at += 4096) {
            const auto received = receiver.receive(stream.mid(at, 4096));
            lines += received.lines;
            dropped += received.droppedLines;
            ASSERT_LE(receiver.pendingBytes(), LineReceiver::kMaxLineBytes);
        }
        if (c.kept) {
            EXPECT_EQ(dropped, 0);
            EXPECT_EQ(lines, (QStringList{QString::fromUtf8(line), QStringLiteral("next")}));
        } else {
            EXPECT_EQ(dropped, 1);
            EXPECT_EQ(lines, QStringList{QStringLiteral("next")});
        }
    }
}

} // namespace
