#pragma once

#include <QString>
#include <QTime>
#include <array>

class SettingsStore;

inline constexpr int kLineCount = 8;

// The ranges the options offer; loading takes a stored value outside them as the nearest end.
struct OptionRange
{
    int low;
    int high;
};
inline constexpr OptionRange kDelayRange{10, 300};
// "Keep archive days": 0 is off, at most ten years.
inline constexpr OptionRange kKeepArchiveDaysRange{0, 3650};
inline constexpr OptionRange kStartRecordingLevelRange{0, 100};
inline constexpr OptionRange kMinimRecordingLengthRange{10, 60};
inline constexpr OptionRange kStopRecordingTimeRange{5, 30};
inline constexpr OptionRange kLineTypeRange{0, 8};
inline constexpr OptionRange kMonitorRowsRange{1, 1000};
inline constexpr OptionRange kRunSaveTimeRange{1, 60};
inline constexpr OptionRange kLineStallTimeRange{1, 60};
// "Recall minutes": how much of a line's conversation "Reascultă" plays back at most.
inline constexpr OptionRange kRecallMinutesRange{1, 30};

// The settings of one audio line as the options hold them.
struct LineOptions
{
    // Stored name of the input device; empty when none is selected.
    QString deviceName;
    bool active = false;
    // Line identifier written into stored recordings.
    QString id;
    // Index into "Înregistrator", "Înregistrator 5m" ... "Trunchi".
    int type = 0;
};

// The running configuration: the values the options hold while the recorder runs, read by
// the lines, the call intake, the call list and the close rules. Loaded from the settings at
// start; the options dialog replaces it when its settings are confirmed or reverted. Start
// values are those an empty settings table shows.
struct RunningConfig
{
    RunningConfig();

    // General options.
    bool automatic = true;
    int delay = 30;
    bool incoming = true;
    bool outgoing = true;
    bool intern = true;
    bool closeWithPassword = false;
    bool closeInTray = false;
    bool startInTray = false;
    bool addRecordingTime = true;
    QString portOrvane = QStringLiteral("1352");
    QString orvaneAddress = QStringLiteral("127.0.0.1");
    bool colorsDisplay = true;
    // Days the archive is kept; 0: kept for ever (retention off).
    int keepArchiveDays = 0;

    // Audio lines, index 0 = line 1.
    std::array<LineOptions, kLineCount> lines;
    int startRecordingLevel = 5;
    int minimRecordingLength = 10;
    int stopRecordingTime = 5;
    // Seconds of a run with sound that are at most only in memory: the run in progress is
    // appended to its file in the work folder this often, so a crash loses no more.
    int runSaveTime = 10;
    // Seconds without any audio from an active line's device after which the device has
    // failed (a sound server that is gone or hung delivers nothing, and reports nothing).
    int lineStallTime = 3;
    // Minutes of a line's conversation in progress (or of its last recording) that the
    // instant recall plays back at most.
    int recallMinutes = 2;

    // Call matching and the live table.
    QTime searchP{0, 1, 30};
    QTime searchM{0, 1, 30};
    int monitorRows = 200;
    bool multipleRecords = false;
};

// Loads the option values, each only when its key exists (a missing key keeps the value held);
// the numbers are kept inside the ranges above.
void loadOptions(RunningConfig& config, SettingsStore& settings);
// Loads the two search windows of the call matching, each only when its key exists; an
// unusable value gives "00:01:30".
void loadSearchWindows(RunningConfig& config, SettingsStore& settings);
// Loads the live table size (kept inside its range) and "Multiple records", each only when its
// key exists.
void loadMonitorSettings(RunningConfig& config, SettingsStore& settings);
// Seconds as a search window; an out-of-range value gives `fallback`.
QTime searchWindowFromSeconds(int seconds, const QTime& fallback);
