#pragma once

#include <functional>

struct RunningConfig;

// What the main window does when it is asked to close.
enum class CloseAnswer
{
    Allow,
    MinimiseToTray, // refused; the program goes to the tray
    Refuse,
};

struct CloseState
{
    bool forcedClose = false;
    bool exitRequested = false;
};

// The close rules: a forced close is always allowed; with "Close in Tray" the window's close
// button only hides the program unless "Ieşire" was chosen; with "Close with password" the
// credentials of any user are asked for. `askCredentials` shows the login dialog and answers
// whether it was confirmed with the name and password of an existing user.
CloseAnswer decideClose(const CloseState& state, const RunningConfig& config,
                        const std::function<bool()>& askCredentials);
