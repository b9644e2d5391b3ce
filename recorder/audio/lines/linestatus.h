#pragma once

#include <QString>

// Whether an audio line records, as every operator sees it in the status bar. A function of
// the line's state, so that a test checks it without a display.
enum class LineStatus
{
    // The line is not switched on ("Activ" off): it has no indicator.
    Off,
    // The device delivers audio; the current run has had no sound yet.
    Listening,
    // The current run has had sound: a conversation is being captured.
    Recording,
    // The line is on but its device failed, stalled, or is not there: nothing is captured.
    Failed,
};

struct LineStatusInput
{
    // "Record channel" n.
    bool active = false;
    // The device failed or was missing and has not delivered audio since.
    bool outage = false;
    // The recorder captures, or is between two runs.
    bool listening = false;
    // The current run has had a level at or above the threshold.
    bool hadSound = false;
};

LineStatus lineStatus(const LineStatusInput& input);

// The text ids of the status word: "înregistrează", "ascultă", "defectă"; empty for Off.
QString lineStatusTextId(LineStatus status);

// How the status bar shows a status: a mark before the line number (so that the states differ
// without their colours too) and the colours, as "#rrggbb"; an empty background is the bar's.
struct LineIndicatorLook
{
    QString mark;
    QString foreground;
    QString background;
};

LineIndicatorLook lineIndicatorLook(LineStatus status);
