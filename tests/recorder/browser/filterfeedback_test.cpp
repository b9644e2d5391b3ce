// The filter dialog's presets and the line that names a filter result, without a display.
#include "recorder/browser/filterpresets.h"
#include "recorder/browser/filtersummary.h"
#include "shared/database.h"
#include "shared/translationstore.h"
#include "tests/support/deliveredtexts.h"
#include "tests/support/testprogramfolder.h"

#include <gtest/gtest.h>

namespace {

TEST(FilterPresetTest, PresetsCoverWholeDaysAndKeepTheOtherConditions)
{
    FilterCriteria typed;
    typed.S = QDate(2020, 5, 5);
    typed.E = QDate(2020, 5, 9);
    typed.T1 = QTime(10, 0, 0);
    typed.T2 = QTime(11, 0, 0);
    typed.number = QStringLiteral("0722");
    typed.messages = false;
    const struct
    {
        const char* name;
        FilterPreset preset;
        QDate today, from, to;
    } cases[] = {
        {"today", FilterPreset::Today, QDate(2024, 3, 14), QDate(2024, 3, 14), QDate(2024, 3, 14)},
        {"yesterday across the new year", FilterPreset::Yesterday, QDate(2024, 1, 1),
         QDate(2023, 12, 31), QDate(2023, 12, 31)},
        {"yesterday on the first of March of a leap year", FilterPreset::Yesterday,
         QDate(2024, 3, 1), QDate(2024, 2, 29), QDate(2024, 2, 29)},
        {"seven days, today included", FilterPreset::LastSevenDays, QDate(2024, 3, 3),
         QDate(2024, 2, 26), QDate(2024, 3, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FilterCriteria got = withPresetRange(typed, c.preset, c.today);
        EXPECT_EQ(got.S, c.from);
        EXPECT_EQ(got.E, c.to);
        EXPECT_EQ(got.T1, QTime(0, 0, 0));
        EXPECT_EQ(got.T2, QTime(23, 59, 59));
        EXPECT_EQ(got.number, typed.number);
        EXPECT_FALSE(got.messages);
    }
}

TEST(FilterSummaryTest, NamesTheCountAndTheCriteriaThatApplied)
{
    TestProgramFolder folder;
    Database db(QStringLiteral("texts"), TestProgramFolder::key());
    db.open(folder.path() + QStringLiteral("texts.dbe"), Database::OpenMode::CreateIfMissing);
    FilterCriteria plain;
    plain.S = QDate(2024, 3, 13);
    plain.E = QDate(2024, 3, 14);
    FilterCriteria narrowed = plain;
    narrowed.T1 = QTime(8, 30, 0);
    narrowed.extension = QStringLiteral("105");
    narrowed.number = QStringLiteral(" 0722");
    narrowed.incoming = false;
    narrowed.messages = false;
    FilterCriteria noKinds = plain;
    noKinds.incoming = noKinds.outgoing = noKinds.internal = noKinds.messages = false;
    noKinds.voiceRecordings = noKinds.soundRecordings = false;
    const struct
    {
        const char* name;
        int language;
        FilterCriteria criteria;
        qint64 rows;
        bool cancelled;
        QString summary;
    } cases[] = {
        {"the range alone", 1, plain, 42, false,
         QStringLiteral("Result: 42 rows, from 2024-03-13 00:00:00 to 2024-03-14 23:59:59")},
        {"all kinds off narrows nothing", 1, noKinds, 0, false,
         QStringLiteral("Result: 0 rows, from 2024-03-13 00:00:00 to 2024-03-14 23:59:59")},
        {"every condition, stopped", 1, narrowed, 7, true,
         QStringLiteral("Result: 7 rows, from 2024-03-13 08:30:00 to 2024-03-14 23:59:59; "
                        "Extension: 105; Number dialled / caller ID:  0722; Outgoing calls, "
                        "Internal calls, Call recordings, Sound recordings (stopped before the "
                        "end)")},
        {"Romanian", 0, narrowed, 7, false,
         QStringLiteral("Rezultat: 7 rânduri, de la 2024-03-13 08:30:00 la 2024-03-14 "
                        "23:59:59; Interior: 105; Număr format / CLIP:  0722; Apeluri ieșire, "
                        "Apeluri interne, Înregistrări apeluri, Înregistrare sunet")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TranslationStore translations;
        openDeliveredTexts(db, translations, c.language);
        EXPECT_EQ(filterSummary(c.criteria, c.rows, c.cancelled, translations), c.summary);
    }
}

} // namespace
