#pragma once

#include <QPoint>
#include <QSize>

struct LauncherCommandLine;
struct LauncherSettings;

// What the launcher does after its window is created: count down `countdownSeconds` and start
// the recorder, or end at once without starting it.
struct LaunchPlan
{
    static constexpr int kDefaultCountdownSeconds = 120;

    int countdownSeconds = kDefaultCountdownSeconds;
    bool endAtOnce = false;

    // A restart with a delay counts down that delay. Any other start counts down "Delay open"
    // when it is stored (120 s otherwise). "Automatic open" false ends a start from the desktop
    // session at once; it never stops a start that the recorder asked for with "RESTART", with
    // or without a delay, because nothing else would bring the recorder back.
    static LaunchPlan decide(const LauncherCommandLine& line, const LauncherSettings& settings);
};

// The window's opacity, 150 … 255 (255 opaque), for a transparency step: the step is clamped
// to 0 … 10, and the opacity is (10 − step) × 10.5 rounded half to even, plus 150.
int launcherOpacity(int transparentStep);

// The whole percentage of the countdown that the progress bar shows, 0 … 100; a countdown of
// no length (or a negative one) is over: 100.
int countdownPercent(int position, int maximum);

// The window's place: centred across the screen's width (as if it were 402 wide) and across
// the height of the screen's work area, both halves truncated toward zero.
QPoint launcherWindowPosition(int screenWidth, int workAreaHeight, QSize window);
