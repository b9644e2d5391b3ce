#pragma once

#include "recorder/base/runningconfig.h"

class SettingsStore;

// The range of the two search windows, in seconds.
inline constexpr OptionRange kSearchWindowSecondsRange{60, 300};

// What the other settings edit: the search windows after ("Search P") and before ("Search M")
// a call in seconds, the live table size and whether a call takes more than one recording.
// The start values are what the dialog shows when no key is stored.
struct OtherSettingsValues
{
    int searchP = 120;
    int searchM = 120;
    int monitorRows = 200;
    bool multipleRecords = false;

    friend bool operator==(const OtherSettingsValues&, const OtherSettingsValues&) = default;
};

// The other settings without their window. The edited values are a copy; the running search
// windows, live table size and "Multiple records" change only at "Setează".
class OtherSettingsEditor
{
public:
    OtherSettingsEditor(SettingsStore& settings, RunningConfig& config);

    // On show: the four values from the store, each key only when it exists (otherwise 120,
    // 120, 200 and off), kept in their ranges.
    void Show();
    const OtherSettingsValues& values() const { return m_values; }
    // The controls' edits; kept in their ranges.
    void setValues(const OtherSettingsValues& values);
    // "Iniţializare": 120, 120, 200 and off, without storing.
    void Initializare() { m_values = OtherSettingsValues{}; }
    // "Setează": stores "Search P", "Search M", "Multiple records" and "Monitor rows", then reads
    // them back into the running values (a search window that is no time of day gives
    // "00:02:00").
    void Seteaza();
    // "Renunţă": the stored values again.
    void Renunta() { Show(); }

private:
    SettingsStore& m_settings;
    RunningConfig& m_config;
    OtherSettingsValues m_values;
};
