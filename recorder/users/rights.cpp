#include "recorder/users/rights.h"

#include "recorder/users/currentuser.h"

#include <algorithm>

RightsFlags rightsFlagsOf(const QString& rights)
{
    if (rights == kRightsAdministrator)
        return {true, true, true};
    if (rights == kRightsSupervisor)
        return {false, true, true};
    if (rights == kRightsUser)
        return {false, false, true};
    return {};
}

QString rightsActionName(RightsAction action)
{
    return QStringLiteral("Action") + QString::number(static_cast<int>(action));
}

bool actionEnabled(RightsAction action, const RightsFlags& flags)
{
    switch (action) {
    case RightsAction::Action1:
        return !flags.any();
    case RightsAction::Action4:
    case RightsAction::Action13:
    case RightsAction::Action23:
        return flags.admin || flags.supervisor;
    case RightsAction::Action12:
    case RightsAction::Action26:
        return flags.admin;
    case RightsAction::Action2:
    case RightsAction::Action5:
    case RightsAction::Action15:
    case RightsAction::Action16:
    case RightsAction::Action22:
    case RightsAction::Action24:
    case RightsAction::Action25:
        return flags.any();
    case RightsAction::Action9:
    case RightsAction::Action10:
    case RightsAction::Action11:
    case RightsAction::Action17:
    case RightsAction::Action18:
    case RightsAction::Action19:
    case RightsAction::Action20:
    case RightsAction::Action21:
        return false; // the player enables them when something plays
    }
    return false;
}

bool RightsView::isEnabled(RightsAction action) const
{
    const auto it = std::find(kRightsActions.begin(), kRightsActions.end(), action);
    return it != kRightsActions.end() &&
           enabled[static_cast<size_t>(std::distance(kRightsActions.begin(), it))];
}

RightsView rightsViewOf(const RightsFlags& flags)
{
    RightsView view;
    for (size_t i = 0; i < kRightsActions.size(); ++i)
        view.enabled[i] = actionEnabled(kRightsActions[i], flags);
    view.gridEnabled = flags.any();
    view.gridShown = flags.any();
    return view;
}

QString statusPanel2Text(const RightsFlags& flags, const CurrentUser& user,
                         const MessageTexts& texts)
{
    if (!flags.any())
        return {};
    return messageText(texts, 14) + u' ' + user.UserName + QStringLiteral(" (") + user.UserRights +
           u')';
}

bool mayHoldEvidence(const RightsFlags& flags)
{
    return flags.admin || flags.supervisor;
}

bool mayLiftEvidenceHold(const RightsFlags& flags)
{
    return flags.admin;
}

bool mayWriteNote(const RightsFlags& flags)
{
    return flags.any();
}
