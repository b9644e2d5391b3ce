#include "recorder/base/eventlog.h"
#include "recorder/base/integritytexts.h"
#include "recorder/base/restarttexts.h"
#include "recorder/base/storagetexts.h"
#include "shared/database.h"
#include "shared/translationstore.h"
#include "tests/support/deliveredtexts.h"
#include "tests/support/manualclock.h"
#include "tests/support/testprogramfolder.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

class StorageTextsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createMainDatabase();
        db.open(folder.mainDatabase(), Database::OpenMode::ExistingOnly);
        openDeliveredTexts(db, translations, 0);
    }
    void setLanguage(int language, bool forceRightToLeft = false)
    {
        translations.setState(LanguageState{language, false, forceRightToLeft});
    }

    TestProgramFolder folder;
    Database db{u"CalvetraDatabase"_s, TestProgramFolder::key()};
    TranslationStore translations;
    StorageTexts texts{translations};
};

TEST_F(StorageTextsTest, EveryTextIsDeliveredInBothLanguages)
{
    for (int id = StorageTexts::kFirstId; id <= StorageTexts::kLastId; ++id) {
        SCOPED_TRACE(id);
        setLanguage(0);
        const QString romanian = texts.text(id);
        EXPECT_FALSE(romanian.trimmed().isEmpty());
        // Romanian s and t take a comma below, as in the rest of the table, not a cedilla.
        for (const QChar c : {u'ş', u'ţ', u'Ş', u'Ţ'})
            EXPECT_FALSE(romanian.contains(c)) << qPrintable(romanian);
        setLanguage(1);
        const QString english = texts.text(id);
        EXPECT_FALSE(english.trimmed().isEmpty());
        // The markers are the same in both languages.
        for (const QString& marker : {u"%1"_s, u"%2"_s})
            EXPECT_EQ(romanian.contains(marker), english.contains(marker)) << qPrintable(english);
    }
}

TEST_F(StorageTextsTest, MessagesAreFilledBeforeTheyAreReversed)
{
    const struct
    {
        const char* row;
        int language;
        bool rightToLeft;
        int id;
        QStringList values;
        QString expected;
    } cases[] = {
        {"Romanian",
         0,
         false,
         405,
         {u"2024-03-10"_s, u"3"_s},
         u"Arhiva zilei 2024-03-10 a fost ștearsă (se păstrează 3 zile)"_s},
        {"English",
         1,
         false,
         405,
         {u"2024-03-10"_s, u"3"_s},
         u"The archive of 2024-03-10 was removed (3 days are kept)"_s},
        {"right to left",
         1,
         true,
         401,
         {u"420 MiB"_s},
         DreaptaStanga(u"Disk almost full: 420 MiB free"_s)},
        // A value that holds a marker is not filled again.
        {"marker in a value",
         1,
         false,
         417,
         {u"7"_s, u"file %2 %1"_s},
         u"The hash chain is broken at row 7: file %2 %1"_s},
        {"a value too few",
         1,
         false,
         405,
         {u"2024-03-10"_s},
         u"The archive of 2024-03-10 was removed (%2 days are kept)"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        setLanguage(c.language, c.rightToLeft);
        EXPECT_EQ(texts.message(c.id, c.values), c.expected);
    }
}

TEST_F(StorageTextsTest, EventTemplatesAreFilledBeforeTheyAreReversed)
{
    setLanguage(1, true);
    const struct
    {
        const char* row;
        std::function<QString()> filled;
        QString expected;
    } cases[] = {
        {"a recording refused by its hash",
         [&] {
             return IntegrityTexts::text(&translations, IntegrityTexts::kAudioRefused,
                                         {u"2024031412000000000001"_s, u"105"_s});
         },
         u"Recording 2024031412000000000001 of line 105 no longer matches the SHA-256 stored "
         u"when it was archived and was refused"_s},
        {"checksums not written",
         [&] {
             return IntegrityTexts::text(&translations, IntegrityTexts::kChecksumsNotWritten,
                                         {u"/srv/out"_s});
         },
         u"The SHA256SUMS file could not be written in /srv/out"_s},
        {"a watchdog restart",
         [&] {
             return RestartTexts::text(translations, RestartTexts::kWatchdogRestart,
                                       {u"4"_s, u"/opt/Start"_s});
         },
         u"Audio device error on line 4: the recorder restarts through /opt/Start"_s},
        {"call-detail lines dropped",
         [&] {
             const ManualClock clock;
             return EventLog(clock, &translations)
                 .text(u"ID0176"_s, u"untranslated"_s, {u"3"_s, u"5000"_s});
         },
         u"3 call-detail lines dropped: 5000 lines are waiting already"_s},
        {"a scheduled restart",
         [&] {
             return RestartTexts::text(translations, RestartTexts::kScheduledRestart,
                                       {u"/opt/Start"_s, u"30"_s});
         },
         u"Scheduled restart: the recorder restarts through /opt/Start with a delay of 30 s"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(c.filled(), DreaptaStanga(c.expected));
    }
}

TEST_F(StorageTextsTest, ALanguageChangeIsSeenAtTheNextTextAndAMissingRowStillShowsItsValues)
{
    EXPECT_EQ(texts.text(407), u"Jurnal de audit"_s);
    setLanguage(1);
    EXPECT_EQ(texts.text(407), u"Audit trail"_s);
    // A language the table does not hold, and a store without its table: labels are empty as
    // every looked-up text, a warning keeps its values.
    setLanguage(5);
    EXPECT_EQ(texts.text(407), QString());
    EXPECT_EQ(texts.message(402, {u"3.0 GiB"_s}), u"ID0402 3.0 GiB"_s);
    const TranslationStore closed;
    EXPECT_EQ(StorageTexts(closed).message(401, {u"12 MiB"_s}), u"ID0401 12 MiB"_s);
}

} // namespace
