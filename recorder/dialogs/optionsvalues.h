#pragma once

#include "recorder/base/runningconfig.h"
#include "recorder/browser/calllistdisplay.h"
#include "recorder/browser/rowlook.h"

#include <QString>
#include <QStringList>
#include <array>

// The pages of the options, in tab order.
enum class OptionsPage
{
    Culori,
    Coloane,
    Diverse,
    LiniiAudio,
    SetariLinii,
};
inline constexpr int kOptionsPageCount = 5;

// Texts go into the settings' text column, which holds 250 characters.
inline constexpr int kOptionTextLength = 250;
// A port has at most five digits.
inline constexpr int kPortDigits = 5;

// One line as pages "Linii audio" and "Setări linii" show it.
struct OptionsLine
{
    // Position in the capture device list; -1 when no listed device is selected.
    int device = -1;
    bool active = false;
    QString id;
    int type = 0;
    // The stored name of a device that is not in the list at the moment (a card unplugged),
    // kept until the operator chooses another; empty otherwise. Used only while `device` is -1.
    QString absentDevice;

    friend bool operator==(const OptionsLine&, const OptionsLine&) = default;
};

// Everything the five pages of the options edit. The dialog edits a copy of these; the running
// recorder sees them only once they are confirmed.
struct OptionsValues
{
    // "Culori": the colour sets 1 (recordings) to 4 (internal calls) and "Afişare culori".
    ColourSets colourSets;
    bool colorsDisplay = true;
    // "Coloane": widths of C1 to C8 in characters; visibility of C4, C5 and C6.
    std::array<int, CallListColumns::kShownCount> widths{};
    bool c4Visible = true;
    bool c5Visible = true;
    bool c6Visible = true;
    // "Diverse".
    bool automatic = true;
    int delay = 30;
    bool outgoing = true;
    bool intern = true;
    bool incoming = true;
    bool closeWithPassword = false;
    bool closeInTray = false;
    bool startInTray = false;
    bool addRecordingTime = true;
    QString portOrvane;
    QString orvaneAddress;
    // "Keep the archive for N days"; 0 = off.
    int keepArchiveDays = 0;
    // "Linii audio" and "Setări linii", index 0 = line 1.
    std::array<OptionsLine, kLineCount> lines;
    int startRecordingLevel = 5;
    int minimRecordingLength = 10;
    int stopRecordingTime = 5;
    // Seconds without audio after which a line's device has failed ("Line stall time").
    int lineStallTime = 3;
    // Minutes of a line that "Reascultă" plays back at most ("Recall minutes").
    int recallMinutes = 2;

    friend bool operator==(const OptionsValues&, const OptionsValues&) = default;
};

// The pages as the running recorder holds them: the colour sets, widths and visibility of the
// call list, the rest from the running configuration. A stored device name selects the device
// of exactly that name in `devices`; a name the list does not hold is kept as the line's absent
// device.
OptionsValues optionsFromRunning(const RunningConfig& config, const CallListDisplay& display,
                                 const QStringList& devices);
// The defaults of `page` ("Iniţializare"); the other pages, and the controls of the page that
// have no default, keep their values.
void initializePage(OptionsValues& values, OptionsPage page);
// Brings every value into what its control accepts: numbers into their ranges, the port to
// its digits, texts to their length, a device to the list or none.
void keepInRanges(OptionsValues& values, int deviceCount);
// The digits of `text`, at most `maxDigits` of them.
QString digitsOnly(const QString& text, int maxDigits);

// The device name `line` stores: the listed device selected, else its absent device (empty
// when there is none).
QString deviceText(const OptionsLine& line, const QStringList& devices);
// Whether a line runs with these options: it is active and has a device.
bool lineRuns(const OptionsLine& line);

// The confirmed pages into the running configuration (the search windows and the live table
// size, which the other settings hold, stay) and into the call list display.
void applyToRunning(const OptionsValues& values, const QStringList& devices, RunningConfig& config);
void applyToDisplay(const OptionsValues& values, CallListDisplay& display);
