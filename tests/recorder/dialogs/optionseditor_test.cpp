#include "recorder/dialogs/optionseditor.h"
#include "tests/recorder/dialogs/optionsfixture.h"

#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using OptionsEditorTest = OptionsFixture;

// The rows of "Parameters" in the order they were first written, each with the one column
// that holds its value.
std::vector<std::pair<QString, QString>> storedRows(Database& db)
{
    std::vector<std::pair<QString, QString>> rows;
    for (const QVariantList& row :
         db.select(u"SELECT cxn, cx1 IS NOT NULL, cx2 IS NOT NULL, cx3 IS NOT NULL, "
                   u"cx4 IS NOT NULL FROM \"Parameters\" ORDER BY rowid"_s)) {
        QString columns;
        for (int c = 1; c <= 4; ++c) {
            if (row[c].toBool())
                columns += QChar(u"SIFB"[c - 1]);
        }
        rows.emplace_back(row[0].toString(), columns);
    }
    return rows;
}

std::vector<std::pair<QString, QString>> designOrder()
{
    std::vector<std::pair<QString, QString>> keys;
    const auto add = [&keys](const QString& key, const char* type) {
        keys.emplace_back(key, QString::fromLatin1(type));
    };
    for (int n = 1; n <= 4; ++n) {
        const QString d = QString::number(n);
        add(u"Font name"_s + d, "S");
        add(u"Font size"_s + d, "I");
        add(u"Font color"_s + d, "I");
        add(u"Font bold"_s + d, "B");
        add(u"Font italic"_s + d, "B");
        add(u"Background color"_s + d, "I");
    }
    for (int n = 1; n <= 8; ++n)
        add(u"Field"_s + QString::number(n), "I");
    for (const char* key :
         {"Field4 visible", "Field5 visible", "Field6 visible", "Automatic", "Incoming", "Outgoing",
          "Intern", "Close with password", "Close in Tray", "Start in Tray", "Colors display"})
        add(QString::fromLatin1(key), "B");
    for (const char* key :
         {"Delay", "Start recording level", "Minim recording length", "Stop recording time"})
        add(QString::fromLatin1(key), "I");
    add(u"Add recording time"_s, "B");
    add(u"Port Orvane"_s, "S");
    add(u"Orvane IP address"_s, "S");
    add(u"Keep archive days"_s, "I");
    add(u"Line stall time"_s, "I");
    add(u"Recall minutes"_s, "I");
    for (const auto& [key, type] :
         {std::pair{"Device channel", "S"}, std::pair{"Record channel", "B"},
          std::pair{"ID Channel", "S"}, std::pair{"Type Channel", "I"}}) {
        for (int n = 1; n <= 8; ++n)
            add(QString::fromLatin1(key) + QString::number(n), type);
    }
    return keys;
}

TEST_F(OptionsEditorTest, WithNoKeyTheDefaultsShowAndSetStoresEveryKeyInOrderWithItsType)
{
    startUp();
    const OptionsValues& v = options.values();
    EXPECT_TRUE(v.automatic && v.incoming && v.outgoing && v.intern && v.addRecordingTime);
    EXPECT_FALSE(v.closeWithPassword || v.closeInTray || v.startInTray);
    EXPECT_TRUE(v.colorsDisplay);
    EXPECT_EQ(v.delay, 30);
    EXPECT_EQ(v.portOrvane, u"1352"_s);
    EXPECT_EQ(v.orvaneAddress, u"127.0.0.1"_s);
    EXPECT_EQ(v.startRecordingLevel, 5);
    EXPECT_EQ(v.minimRecordingLength, 10);
    EXPECT_EQ(v.stopRecordingTime, 5);
    for (size_t i = 0; i < v.lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v.lines[i], (OptionsLine{-1, false, u"00"_s + QString::number(i + 1), 0, {}}));
    }

    const OptionsApplied applied = options.Seteaza();
    EXPECT_EQ(applied.storeFailures, 0);
    EXPECT_EQ(storedRows(db), designOrder());
    EXPECT_EQ(s.GetParam_String(u"Device channel1"_s, u"x"_s), QString());
    EXPECT_EQ(s.GetParam_String(u"ID Channel8"_s, u"x"_s), u"008"_s);
    // A system colour keeps its 32 bits through the integer column.
    EXPECT_EQ(quint32(s.GetParam_Integer(u"Background color4"_s, 0)), 0xFF000018u);
}

TEST_F(OptionsEditorTest, WhatSetStoresStartsTheNextRunAsConfirmed)
{
    startUp({u"line1"_s, u"line2"_s, u"line3"_s});
    OptionsValues v = options.values();
    initializePage(v, OptionsPage::Culori);
    v.colourSets.set(3).font = FontSpec{u"Courier"_s, 14, DesignColour{0x123456}, true, false};
    v.colourSets.set(4).background = DesignColour{0xFF000005};
    v.colorsDisplay = false;
    v.widths = {5, 6, 7, 8, 9, 10, 11, 50};
    v.c5Visible = false;
    v.automatic = false;
    v.delay = 45;
    v.incoming = false;
    v.closeInTray = true;
    v.startInTray = true;
    v.addRecordingTime = false;
    v.portOrvane = u"2001"_s;
    v.orvaneAddress = u"192.168.0.9"_s;
    v.lines[1] = OptionsLine{2, true, u"105"_s, 7, {}};
    v.lines[6] = OptionsLine{0, false, u"Dispecer"_s, 3, {}};
    v.startRecordingLevel = 0;
    v.minimRecordingLength = 60;
    v.stopRecordingTime = 30;
    v.lineStallTime = 7;
    v.recallMinutes = 9;
    options.setValues(v);
    options.Seteaza();

    // The running values are those confirmed ...
    EXPECT_EQ(optionsFromRunning(config, display, options.devices()), v);
    EXPECT_EQ(config.lines[1].deviceName, u"line3"_s);
    EXPECT_FALSE(display.coloursDisplay);
    // ... and so are those of the next start.
    startUp({u"line1"_s, u"line2"_s, u"line3"_s});
    EXPECT_EQ(options.values(), v);
}

TEST_F(OptionsEditorTest, AnAbsentDeviceIsKeptAtSetUntilAnotherIsChosen)
{
    s.SetParam_String(u"Device channel3"_s, u"gone"_s);
    s.SetParam_Boolean(u"Record channel3"_s, true);
    s.SetParam_String(u"Device channel4"_s, u"line2"_s);
    s.SetParam_Boolean(u"Record channel4"_s, true);
    s.SetParam_String(u"Device channel5"_s, u"unplugged"_s);
    startUp({u"line1"_s, u"line2"_s});
    EXPECT_EQ(options.values().lines[2].device, -1);
    EXPECT_EQ(options.values().lines[2].absentDevice, u"gone"_s);
    EXPECT_TRUE(options.values().lines[2].active);
    EXPECT_EQ(options.values().lines[3].device, 1) << "the device of that name, in device order";
    EXPECT_TRUE(options.values().lines[3].absentDevice.isEmpty());

    // Line 5's operator chooses a device that is there.
    OptionsValues v = options.values();
    v.lines[4].device = 0;
    options.setValues(v);
    QSignalSpy lines(&options, &OptionsEditor::lineOptionsChanged);
    const OptionsApplied applied = options.Seteaza();
    EXPECT_FALSE(applied.lineRuns[2]) << "a line without its card does not run";
    EXPECT_TRUE(applied.lineRuns[3]);
    EXPECT_EQ(config.lines[2].deviceName, u"gone"_s);
    EXPECT_EQ(s.GetParam_String(u"Device channel3"_s, u"x"_s), u"gone"_s);
    EXPECT_TRUE(s.GetParam_Boolean(u"Record channel3"_s, false));
    EXPECT_EQ(s.GetParam_String(u"Device channel5"_s, u"x"_s), u"line1"_s);
    EXPECT_EQ(lines.count(), 1);

    // Plugged in again: the line finds its card by the kept name.
    startUp({u"line1"_s, u"gone"_s});
    EXPECT_EQ(options.values().lines[2].device, 1);
    EXPECT_TRUE(options.values().lines[2].absentDevice.isEmpty());

    // "Iniţializare" of "Linii audio" is a choice too: no device.
    startUp({u"line1"_s});
    options.Initializare(OptionsPage::LiniiAudio);
    options.Seteaza();
    EXPECT_EQ(s.GetParam_String(u"Device channel3"_s, u"x"_s), QString());
}

// A card plugged in after the start can be chosen at the next opening of the options, and a
// line's card found by its kept name where the audio system now lists it.
TEST_F(OptionsEditorTest, EachOpeningListsTheDevicesAgain)
{
    s.SetParam_String(u"Device channel3"_s, u"usb"_s);
    startUp({u"line1"_s, u"line2"_s});
    EXPECT_EQ(options.values().lines[2].absentDevice, u"usb"_s);

    QStringList present{u"line1"_s, u"usb"_s, u"line2"_s};
    options.setDeviceSource([&] { return present; });
    options.open();
    EXPECT_EQ(options.devices(), present);
    EXPECT_EQ(options.values().lines[2].device, 1);
    EXPECT_TRUE(options.values().lines[2].absentDevice.isEmpty());
}

TEST_F(OptionsEditorTest, EditsNotConfirmedNeverReachTheRunningRecorder)
{
    s.SetParam_Integer(u"Type Channel2"_s, 7);
    startUp();
    const RunningConfig runningBefore = config;
    const CallListDisplay displayBefore = display;
    const OptionsValues shownBefore = options.values();
    QSignalSpy lines(&options, &OptionsEditor::lineOptionsChanged);

    OptionsValues v = options.values();
    v.lines[1].type = 3;
    v.widths[0] = 40;
    v.portOrvane = u"7"_s;
    v.colourSets.set(1).background = DesignColour{0x0000FF};
    options.setValues(v);
    options.Initializare(OptionsPage::Diverse);
    EXPECT_EQ(config.lines[1].type, 7);
    EXPECT_EQ(config.portOrvane, runningBefore.portOrvane);
    EXPECT_EQ(display, displayBefore);
    EXPECT_FALSE(s.Param_Exists(u"Field1"_s));
    EXPECT_EQ(lines.count(), 0);

    // "Renunţă", and equally the next opening after the window was closed, show the running
    // values again.
    options.Renunta();
    EXPECT_EQ(options.values(), shownBefore);
    EXPECT_EQ(options.values().lines[1].type, 7);
    options.setValues(v);
    options.open();
    EXPECT_EQ(options.values(), shownBefore);
}

TEST_F(OptionsEditorTest, TheAutostartEntryFollowsTheBoxAtSet)
{
    startUp();
    OptionsValues v = options.values();
    const struct
    {
        const char* row;
        bool automatic;
        bool present;
    } steps[] = {{"on: written", true, true},
                 {"on again: kept", true, true},
                 {"off: removed", false, false},
                 {"off again", false, false},
                 {"on: written again", true, true}};
    // A line the desktop adds to an entry it keeps (a rewrite would drop it).
    const QByteArray kept("X-GNOME-Autostart-Delay=5\n");
    QByteArray first;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.row);
        v.automatic = step.automatic;
        options.setValues(v);
        EXPECT_TRUE(options.Seteaza().autostartDone);
        EXPECT_EQ(QFile::exists(autostartFile()), step.present);
        if (step.present) {
            QFile file(autostartFile());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray text = file.readAll();
            file.close();
            EXPECT_TRUE(text.contains(QByteArray("Exec=\"" + folder.path().toUtf8() + "Start\"\n")))
                << text.constData();
            if (first.isEmpty()) {
                first = text;
                ASSERT_TRUE(file.open(QIODevice::Append));
                file.write(kept);
            } else {
                EXPECT_EQ(text, first + kept) << "the entry there is kept, not written again";
            }
        }
        if (!step.present)
            first.clear();
    }
}

TEST_F(OptionsEditorTest, AFailingAutostartEntryLeavesTheOtherStepsRunning)
{
    startUp();
    // A file where the autostart folder should be: the entry cannot be written.
    QFile blocker(autostartFolder().chopped(1));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    OptionsValues v = options.values();
    v.portOrvane = u"4000"_s;
    options.setValues(v);
    QSignalSpy lines(&options, &OptionsEditor::lineOptionsChanged);
    EXPECT_FALSE(options.Seteaza().autostartDone);
    EXPECT_EQ(config.portOrvane, u"4000"_s);
    EXPECT_EQ(lines.count(), 1);
    EXPECT_EQ(QFile(autostartFolder().chopped(1)).size(), 0) << "the file in the way is left";
}

} // namespace
