#pragma once

#include "recorder/browser/playbackcontrol.h"
#include "recorder/users/rights.h"

#include <QString>
#include <array>

// The keys of the main window, in the portable form of QKeySequence ("Ctrl+L"): the
// shortcuts of the ribbon's actions, the playback keys and the key that takes the keyboard to
// the ribbon. A shortcut acts only while its action is enabled, so it obeys the same rights
// (`actionEnabled`) and the same player state as the button.
namespace RibbonKeys {

struct Shortcut
{
    RightsAction action;
    const char* keys;
};

inline constexpr std::array<Shortcut, 5> kActionShortcuts = {{
    {RightsAction::Action1, "Ctrl+L"},  // "Deschide" (login)
    {RightsAction::Action16, "Ctrl+F"}, // "Filtrare"
    {RightsAction::Action22, "Ctrl+M"}, // "Monitor"
    {RightsAction::Action15, "Ctrl+S"}, // "Salvează"
    {RightsAction::Action24, "Ctrl+E"}, // "Exportă"
}};

// F10 takes the keyboard to the ribbon's page tabs; F10 again, or Escape, back to the call
// list.
inline constexpr const char* kRibbonFocus = "F10";

// The shortcut of a ribbon action; empty when it has none.
QString shortcutOf(RightsAction action);

// The key of a playback action. The call list keeps the arrow keys, Home, End and their Ctrl
// forms for itself, so seeking and the volume take Alt.
QString shortcutOf(PlaybackControl::Action action);

// Whether the shortcut of `action` acts for a user with `flags` (nobody: all false): its
// action must have a shortcut and be enabled by the rights.
bool shortcutActs(RightsAction action, const RightsFlags& flags);

// A caption with its shortcut, the hint of its button: "Filtrare (Ctrl+F)"; the caption alone
// without a shortcut. `shortcut` is the key as the platform writes it.
QString hintOf(const QString& caption, const QString& shortcut);

} // namespace RibbonKeys
