#include "recorder/browser/exportnames.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

CallRecordRow callRow(const QString& c8)
{
    CallRecordRow row;
    row.c1 = QDate(2014, 5, 6);
    row.c2 = QTime(12, 30, 5);
    row.c3 = u"105"_s;
    row.c4 = u"+40 722 111 222"_s;
    row.c5 = u"05"_s;
    row.c8 = c8;
    return row;
}

TEST(ExportNamesTest, VerificanumeKeepsOnlyAsciiDigitsAndUnderscore)
{
    const struct
    {
        QString in, out;
    } cases[] = {
        {u"2014-05-06"_s, u"20140506"_s}, {u"+40 722 111 222"_s, u"40722111222"_s},
        {u"a_b/../c"_s, u"_"_s},          {u"Ieşire 7"_s, u"7"_s},
        {u"\u0663\uFF11"_s, QString()}, // digits of other scripts are not "0" to "9"
        {QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.in));
        EXPECT_EQ(ExportNames::Verificanume(c.in), c.out);
    }
}

// Every export name stays one plain name inside the chosen folder, whatever C8 holds.
TEST(ExportNamesTest, NameIsTheRowsDataWithTheCallTypeCleaned)
{
    const QString prefix = u"20140506_123005_105_40722111222_05_"_s;
    const struct
    {
        const char* row;
        CallRecordRow record;
        QString name;
    } cases[] = {
        {"the call row of the example", callRow(u"Intrare"_s), prefix + u"Intrare"_s},
        {"a path in C8", callRow(u"../../etc/cron.d/x"_s), prefix + u"etccrondx"_s},
        {"only separators in C8", callRow(u"/../.."_s), prefix},
        {"blanks, diacritics and digits", callRow(u"Apel ieşire_2 (T)"_s),
         prefix + u"Apelieşire_2T"_s},
        {"a picture character", callRow(u"Mesaj \U0001F4DE"_s), prefix + u"Mesaj"_s},
        {"a row without any data", CallRecordRow(), u"_____"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const QString name = ExportNames::exportFileName(c.record);
        EXPECT_EQ(name, c.name);
        EXPECT_FALSE(name.contains(u'/'));
        EXPECT_FALSE(name.contains(u'.'));
    }
}

TEST(ExportNamesTest, ALongCallTypeIsCutToANameTheFileSystemTakes)
{
    // Two UTF-8 bytes per letter: a cut in the middle of one would leave an invalid name.
    const QString name = ExportNames::exportFileName(callRow(QString(300, u'ă')));
    const QByteArray bytes = name.toUtf8();
    EXPECT_LE(bytes.size(), ExportNames::kMaxNameBytes);
    EXPECT_GE(bytes.size(), ExportNames::kMaxNameBytes - 1);
    EXPECT_EQ(QString::fromUtf8(bytes), name);
    EXPECT_TRUE(name.startsWith(u"20140506_123005_105_40722111222_05_ăăă"_s));
}

TEST(ExportNamesTest, SaveTargetKeepsAWavOfAnyLetterCaseAndAddsOneOtherwise)
{
    const struct
    {
        QString chosen, target;
    } cases[] = {
        {u"/home/ana/apel.wav"_s, u"/home/ana/apel.wav"_s},
        {u"/home/ana/apel.WaV"_s, u"/home/ana/apel.WaV"_s},
        {u"/home/ana/apel.wav.wav"_s, u"/home/ana/apel.wav.wav"_s},
        {u"/home/ana/apel"_s, u"/home/ana/apel.wav"_s},
        {u"/home/ana/apel.mp3"_s, u"/home/ana/apel.mp3.wav"_s},
        {u"/home/ana/apelwav"_s, u"/home/ana/apelwav.wav"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.chosen));
        EXPECT_EQ(ExportNames::saveTarget(c.chosen), c.target);
    }
}

TEST(ExportNamesTest, ANameWrittenBeforeGetsTheNextFreeSuffix)
{
    ExportNameSet names;
    QStringList given;
    // The fourth name is what a row of its own would be called, already taken by a suffix.
    for (const QString& name : {u"a_"_s, u"a_"_s, u"a_"_s, u"a__2"_s, u"b_"_s}) {
        given << names.unique(name);
        names.add(given.last());
    }
    EXPECT_EQ(given, (QStringList{u"a_"_s, u"a__2"_s, u"a__3"_s, u"a__2_2"_s, u"b_"_s}));
    names.clear();
    EXPECT_EQ(names.unique(u"a_"_s), u"a_"_s);
}

} // namespace
