#pragma once

#include "shared/languagestate.h"

#include <optional>

class SettingsStore;

// The settings the launcher reads from the shared main database at its start; it never
// writes any of them. A key that is not in the store keeps the value below.
struct LauncherSettings
{
    static constexpr int kDefaultTransparent = 2;

    // The language state of the shared lookup: the line of each translation row to use and the
    // reversal of looked-up texts. "Right alignment" is read as the recorder reads it and has
    // no effect in the launcher.
    LanguageState language;
    // "Automatic open": present and false ends a normal start without starting the recorder.
    std::optional<bool> automaticOpen;
    // "Delay open": the countdown of a normal start in seconds, used as stored.
    std::optional<int> delayOpenSeconds;
    // "Transparent": the window's transparency step, 0 (opaque) … 10; clamped where it is used.
    int transparent = kDefaultTransparent;

    // Each key is read only when the store has it; a failing store leaves the values above.
    static LauncherSettings load(SettingsStore& store);
};
