#pragma once

class SettingsStore;

// The language settings: the line of each translation row that every lookup uses, right-aligned
// list columns, and reversed (right-to-left) texts.
struct LanguageState
{
    int language = 0;
    bool rightAlignment = false;
    bool forceRightToLeft = false;

    bool operator==(const LanguageState&) const = default;
};

// "Language", "Right alignment" and "Force right to left", each read only when it is stored;
// a missing one keeps its value in `start`.
LanguageState loadLanguageState(SettingsStore& settings, LanguageState start = {});
// Stores the three settings; false when any write failed.
bool saveLanguageState(SettingsStore& settings, const LanguageState& state);
