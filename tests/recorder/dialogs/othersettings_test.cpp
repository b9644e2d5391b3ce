#include "recorder/dialogs/othersettings.h"
#include "tests/recorder/dialogs/optionsfixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using OtherSettingsTest = OptionsFixture;

TEST_F(OtherSettingsTest, WithNoKeyTheDialogShows120WhileTheRecorderRuns90)
{
    startUp();
    other.Show();
    EXPECT_EQ(other.values(), (OtherSettingsValues{120, 120, 200, false}));
    EXPECT_EQ(config.searchP, QTime(0, 1, 30));
    EXPECT_EQ(config.searchM, QTime(0, 1, 30));

    other.Seteaza();
    EXPECT_EQ(config.searchP, QTime(0, 2, 0));
    EXPECT_EQ(config.searchM, QTime(0, 2, 0));
    const auto rows = db.select(u"SELECT cxn, cx2, cx4 FROM \"Parameters\" ORDER BY rowid"_s);
    ASSERT_EQ(rows.size(), 4u);
    const struct
    {
        const char* key;
        QVariant integer, boolean;
    } stored[] = {{"Search P", 120, {}},
                  {"Search M", 120, {}},
                  {"Multiple records", {}, false},
                  {"Monitor rows", 200, {}}};
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(stored[i].key);
        EXPECT_EQ(rows[i][0].toString(), QString::fromLatin1(stored[i].key));
        EXPECT_EQ(rows[i][1].isNull(), stored[i].integer.isNull());
        if (!stored[i].integer.isNull()) {
            EXPECT_EQ(rows[i][1].toInt(), stored[i].integer.toInt());
        }
        if (!stored[i].boolean.isNull()) {
            EXPECT_EQ(rows[i][2].toBool(), stored[i].boolean.toBool());
        }
    }
}

TEST_F(OtherSettingsTest, SetStoresAndAppliesTheValuesShown)
{
    startUp();
    other.Show();
    other.setValues({300, 60, 1, true});
    other.Seteaza();
    EXPECT_EQ(config.searchP, QTime(0, 5, 0));
    EXPECT_EQ(config.searchM, QTime(0, 1, 0));
    EXPECT_EQ(config.monitorRows, 1);
    EXPECT_TRUE(config.multipleRecords);
    // The next start reads the same.
    startUp();
    EXPECT_EQ(config.searchP, QTime(0, 5, 0));
    EXPECT_TRUE(config.multipleRecords);
    other.Show();
    EXPECT_EQ(other.values(), (OtherSettingsValues{300, 60, 1, true}));
}

TEST_F(OtherSettingsTest, ValuesOutsideTheRangesAreKeptInThem)
{
    const struct
    {
        const char* row;
        OtherSettingsValues edit;
        OtherSettingsValues kept;
    } cases[] = {
        {"below", {59, 0, 0, false}, {60, 60, 1, false}},
        {"above", {301, 100000, 1001, true}, {300, 300, 1000, true}},
        {"negative", {-5, -5, -5, false}, {60, 60, 1, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        other.setValues(c.edit);
        EXPECT_EQ(other.values(), c.kept);
    }
    // Stored by hand outside them: shown inside.
    s.SetParam_Integer(u"Search P"_s, 30);
    s.SetParam_Integer(u"Monitor rows"_s, 5000);
    other.Show();
    EXPECT_EQ(other.values(), (OtherSettingsValues{60, 120, 1000, false}));
}

TEST_F(OtherSettingsTest, EditsNotConfirmedAreNotStoredNorApplied)
{
    s.SetParam_Integer(u"Search P"_s, 200);
    startUp();
    other.Show();
    other.setValues({90, 90, 10, true});
    other.Renunta();
    EXPECT_EQ(other.values(), (OtherSettingsValues{200, 120, 200, false}));
    other.setValues({90, 90, 10, true});
    other.Initializare();
    EXPECT_EQ(other.values(), (OtherSettingsValues{120, 120, 200, false}));
    EXPECT_EQ(s.GetParam_Integer(u"Search P"_s, 0), 200);
    EXPECT_FALSE(s.Param_Exists(u"Monitor rows"_s));
    EXPECT_EQ(config.searchP, QTime(0, 3, 20));
    EXPECT_EQ(config.monitorRows, 200);
    EXPECT_FALSE(config.multipleRecords);
}

} // namespace
