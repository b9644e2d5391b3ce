#pragma once

#include <QStringList>
#include <optional>

// What the launcher was asked to do by its command line (the arguments after the program's
// own name). The recorder starts it with "RESTART" and a delay in seconds when it restarts on
// schedule, and with "RESTART" alone after an audio device fault; the desktop session's
// automatic start passes nothing.
struct LauncherCommandLine
{
    static constexpr int kDefaultDelaySeconds = 30;
    static constexpr int kMinimumDelaySeconds = 10;
    static constexpr int kMaximumDelaySeconds = 90;

    // The first argument is exactly "RESTART" (case-sensitive): the recorder ended itself and
    // asks to be started again.
    bool restartRequested = false;
    // With "RESTART" and a second argument: the countdown in seconds, 30 when that argument is
    // not a whole number, clamped to 10 … 90. Absent otherwise.
    std::optional<int> restartDelaySeconds;

    static LauncherCommandLine parse(const QStringList& arguments);
};
