#include "recorder/dialogs/optionsvalues.h"

#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Values unlike every default, so that a reset or a kept value shows.
OptionsValues edited()
{
    OptionsValues v;
    for (int n = 1; n <= 4; ++n) {
        ColourSet& set = v.colourSets.set(n);
        set.font = FontSpec{u"Courier"_s, 20 + n, DesignColour{quint32(0x010203 * n)}, true, true};
        set.background = DesignColour{quint32(0x102030 * n)};
    }
    v.colorsDisplay = false;
    v.widths = {1, 2, 3, 4, 5, 6, 7, 8};
    v.c4Visible = v.c5Visible = v.c6Visible = false;
    v.automatic = false;
    v.delay = 200;
    v.outgoing = v.intern = v.incoming = false;
    v.closeWithPassword = v.closeInTray = true;
    v.startInTray = true;
    v.addRecordingTime = false;
    v.portOrvane = u"9999"_s;
    v.orvaneAddress = u"10.1.1.1"_s;
    for (size_t i = 0; i < v.lines.size(); ++i)
        v.lines[i] = OptionsLine{1, true, u"L"_s + QString::number(i), 7, {}};
    v.startRecordingLevel = 50;
    v.minimRecordingLength = 40;
    v.stopRecordingTime = 20;
    return v;
}

TEST(OptionsValuesTest, InitializeResetsOnlyThePageShown)
{
    const struct
    {
        const char* row;
        OptionsPage page;
        std::function<void(const OptionsValues&)> check;
    } cases[] = {
        {"Culori", OptionsPage::Culori,
         [](const OptionsValues& v) {
             const struct
             {
                 int set;
                 quint32 font, background;
             } sets[] = {{1, 0x000000, 0xE2E2E2},
                         {2, 0x008000, 0xAEFFAE},
                         {3, 0x0000FF, 0xBFBFFF},
                         {4, 0xFF0000, 0xFFE0C4}};
             for (const auto& s : sets) {
                 SCOPED_TRACE(s.set);
                 const ColourSet& set = v.colourSets.set(s.set);
                 EXPECT_EQ(set.font,
                           (FontSpec{u"Tahoma"_s, 11, DesignColour{s.font}, false, false}));
                 EXPECT_EQ(set.background.value, s.background);
             }
             EXPECT_TRUE(v.colorsDisplay);
             EXPECT_EQ(v.widths[0], 1);
         }},
        {"Coloane", OptionsPage::Coloane,
         [](const OptionsValues& v) {
             EXPECT_EQ(v.widths, (std::array<int, 8>{15, 12, 15, 30, 15, 20, 20, 12}));
             EXPECT_FALSE(v.c4Visible || v.c5Visible || v.c6Visible) << "visibility stays";
             EXPECT_FALSE(v.colorsDisplay);
         }},
        {"Diverse", OptionsPage::Diverse,
         [](const OptionsValues& v) {
             EXPECT_TRUE(v.automatic && v.outgoing && v.intern && v.incoming);
             EXPECT_FALSE(v.closeWithPassword || v.closeInTray);
             EXPECT_EQ(v.delay, 30);
             EXPECT_EQ(v.portOrvane, u"1352"_s);
             EXPECT_EQ(v.orvaneAddress, u"127.0.0.1"_s);
             EXPECT_TRUE(v.startInTray) << "unchanged";
             EXPECT_FALSE(v.addRecordingTime) << "unchanged";
             EXPECT_EQ(v.widths, (std::array<int, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
         }},
        {"Linii audio", OptionsPage::LiniiAudio,
         [](const OptionsValues& v) {
             for (const OptionsLine& line : v.lines) {
                 EXPECT_EQ(line.device, -1);
                 EXPECT_FALSE(line.active);
                 EXPECT_EQ(line.type, 7) << "the line settings stay";
             }
         }},
        {"Setări linii", OptionsPage::SetariLinii,
         [](const OptionsValues& v) {
             for (size_t i = 0; i < v.lines.size(); ++i) {
                 EXPECT_EQ(v.lines[i].type, 0);
                 EXPECT_EQ(v.lines[i].id, QStringLiteral("00") + QString::number(i + 1));
                 EXPECT_TRUE(v.lines[i].active) << "the audio lines stay";
             }
             EXPECT_EQ(v.startRecordingLevel, 50) << "the thresholds stay";
             EXPECT_EQ(v.minimRecordingLength, 40);
             EXPECT_EQ(v.stopRecordingTime, 20);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        OptionsValues v = edited();
        initializePage(v, c.page);
        c.check(v);
    }
}

TEST(OptionsValuesTest, ValuesAreKeptToWhatTheControlsAccept)
{
    const struct
    {
        const char* row;
        std::function<void(OptionsValues&)> set;
        std::function<void(const OptionsValues&)> check;
    } cases[] = {
        {"delay below", [](auto& v) { v.delay = 9; },
         [](auto& v) {
             EXPECT_EQ(v.delay, 10);
         }},
        {"delay above", [](auto& v) { v.delay = 301; },
         [](auto& v) {
             EXPECT_EQ(v.delay, 300);
         }},
        {"level below", [](auto& v) { v.startRecordingLevel = -1; },
         [](auto& v) {
             EXPECT_EQ(v.startRecordingLevel, 0);
         }},
        {"level above", [](auto& v) { v.startRecordingLevel = 101; },
         [](auto& v) {
             EXPECT_EQ(v.startRecordingLevel, 100);
         }},
        {"length below", [](auto& v) { v.minimRecordingLength = 9; },
         [](auto& v) {
             EXPECT_EQ(v.minimRecordingLength, 10);
         }},
        {"length above", [](auto& v) { v.minimRecordingLength = 61; },
         [](auto& v) {
             EXPECT_EQ(v.minimRecordingLength, 60);
         }},
        {"stop below", [](auto& v) { v.stopRecordingTime = 4; },
         [](auto& v) {
             EXPECT_EQ(v.stopRecordingTime, 5);
         }},
        {"stop above", [](auto& v) { v.stopRecordingTime = 31; },
         [](auto& v) {
             EXPECT_EQ(v.stopRecordingTime, 30);
         }},
        {"widths",
         [](auto& v) {
             v.widths[0] = -1;
             v.widths[7] = 51;
         },
         [](auto& v) {
             EXPECT_EQ(v.widths[0], 0);
             EXPECT_EQ(v.widths[7], 50);
         }},
        {"type", [](auto& v) { v.lines[2].type = 9; },
         [](auto& v) {
             EXPECT_EQ(v.lines[2].type, 8);
         }},
        {"port", [](auto& v) { v.portOrvane = u" 1a3-52 999"_s; },
         [](auto& v) {
             EXPECT_EQ(v.portOrvane, u"13529"_s);
         }},
        {"device past the list", [](auto& v) { v.lines[0].device = 2; },
         [](auto& v) {
             EXPECT_EQ(v.lines[0].device, -1);
         }},
        {"texts",
         [](auto& v) {
             v.orvaneAddress = QString(1000, u'a');
             v.lines[1].id = QString(300, u'1');
         },
         [](auto& v) {
             EXPECT_EQ(v.orvaneAddress.size(), 250);
             EXPECT_EQ(v.lines[1].id.size(), 250);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        OptionsValues v = edited();
        c.set(v);
        keepInRanges(v, 2);
        c.check(v);
        EXPECT_EQ(v.lines[5].device, 1) << "a device in the list stays";
    }
}

TEST(OptionsValuesTest, AStoredDeviceNameSelectsThatDeviceOrIsKeptAsAbsent)
{
    const QStringList devices{u"default"_s, u"line1"_s, u"Line1"_s};
    const struct
    {
        const char* stored;
        int device;
    } cases[] = {{"line1", 1},  {"Line1", 2}, {"default", 0},
                 {"line9", -1}, {"", -1},     {"line1 ", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        RunningConfig config;
        config.lines[4].deviceName = QString::fromUtf8(c.stored);
        const OptionsValues v = optionsFromRunning(config, CallListDisplay(), devices);
        EXPECT_EQ(v.lines[4].device, c.device);
        EXPECT_EQ(v.lines[4].absentDevice, c.device < 0 ? QString::fromUtf8(c.stored) : QString());
        EXPECT_EQ(deviceText(v.lines[4], devices), QString::fromUtf8(c.stored));
        EXPECT_EQ(lineRuns(v.lines[4]), c.device >= 0 && v.lines[4].active);
    }
}

} // namespace
