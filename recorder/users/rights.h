#pragma once

#include "recorder/base/messagetexts.h"

#include <QString>
#include <array>

struct CurrentUser;

// A rights level as the three flags of Activare(a, b, c): administrator, supervisor, user.
struct RightsFlags
{
    bool admin = false;
    bool supervisor = false;
    bool user = false;

    // Anybody is logged in.
    bool any() const { return admin || supervisor || user; }
    bool operator==(const RightsFlags&) const = default;
};

inline const QString kRightsAdministrator = QStringLiteral("Administrator");
inline const QString kRightsSupervisor = QStringLiteral("Supervisor");
inline const QString kRightsUser = QStringLiteral("User");

// The level of a user's rights text (C2 of "Users"); any other text has no rights at all.
RightsFlags rightsFlagsOf(const QString& rights);

// The ribbon actions whose enabled state follows the rights; every other action keeps its
// state. The value is the action's number (Action1 ... Action26).
enum class RightsAction
{
    Action1 = 1, // "Deschide" (login)
    Action2 = 2, // "Închide" (logout)
    Action4 = 4, // "Linii audio"
    Action5 = 5, // "Redare"
    Action9 = 9, // playback controls, enabled by the player itself
    Action10 = 10,
    Action11 = 11,
    Action12 = 12, // "Utilizatori"
    Action13 = 13, // "Opţiuni"
    Action15 = 15, // "Salvează"
    Action16 = 16, // "Filtrare"
    Action17 = 17,
    Action18 = 18,
    Action19 = 19,
    Action20 = 20,
    Action21 = 21,
    Action22 = 22, // "Monitor"
    Action23 = 23, // "Personalizare limbă"
    Action24 = 24, // "Exportă"
    Action25 = 25, // "Evenimente"
    Action26 = 26, // "Jurnal de audit" (administrators only)
};

inline constexpr std::array kRightsActions = {
    RightsAction::Action1,  RightsAction::Action2,  RightsAction::Action4,  RightsAction::Action5,
    RightsAction::Action9,  RightsAction::Action10, RightsAction::Action11, RightsAction::Action12,
    RightsAction::Action13, RightsAction::Action15, RightsAction::Action16, RightsAction::Action17,
    RightsAction::Action18, RightsAction::Action19, RightsAction::Action20, RightsAction::Action21,
    RightsAction::Action22, RightsAction::Action23, RightsAction::Action24, RightsAction::Action25,
    RightsAction::Action26,
};

// Who may mark a row as evidence ("Probă"): supervisors and administrators. Who may lift the
// mark: administrators only. Any logged-in user may write a note on a row the list shows.
bool mayHoldEvidence(const RightsFlags& flags);
bool mayLiftEvidenceHold(const RightsFlags& flags);
bool mayWriteNote(const RightsFlags& flags);

// "Action" + number, the name the main window's action has.
QString rightsActionName(RightsAction action);

// Whether Activare with `flags` enables `action`.
bool actionEnabled(RightsAction action, const RightsFlags& flags);

// What the main window shows after Activare with `flags`.
struct RightsView
{
    std::array<bool, kRightsActions.size()> enabled{}; // in the order of kRightsActions
    bool gridEnabled = false;
    bool gridShown = false;

    bool isEnabled(RightsAction action) const;
};

RightsView rightsViewOf(const RightsFlags& flags);

// Status panel 2 after Activare: message text 14, the user's name and rights, or empty when
// nobody is logged in.
QString statusPanel2Text(const RightsFlags& flags, const CurrentUser& user,
                         const MessageTexts& texts);
