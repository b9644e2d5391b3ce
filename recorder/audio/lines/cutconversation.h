#pragma once

#include <QDateTime>
#include <QtGlobal>

// A conversation on a level-activated line that a crash cut in the middle: the part taken up
// at the next start (from the run file, and from a segment that waited for its conversation
// to go on) and the run that follows the restart count together for the minimum length, so
// that neither part is dropped because the crash halved a conversation that was long enough.
struct CutConversation
{
    // The part taken up that waits in the open segment because it is not longer than the
    // minimum by itself; 0 when the part taken up was long enough and is a recording already.
    qint64 heldMs = 0;
    // Where the samples taken up end, on the wall clock.
    QDateTime end;
};

// What becomes of a cut conversation and of the first run judged after the restart.
struct ContinuationVerdict
{
    // The run goes on with the cut conversation: it joins the held part. Otherwise the held
    // part is dropped and the run is judged by itself.
    bool goesOn = false;
    // What the segment then holds (the held part and the run, or the run alone) is long
    // enough to be a recording.
    bool keep = false;
};

// The run goes on with the cut conversation when it has sound and began within `windowMs` of
// where the part taken up ends (the seconds the crash did not let reach the run file, and the
// restart). The held part and the run are then kept when together they are longer than
// `minimumMs`, and a run that follows a part already kept is kept whatever its length. A run
// that does not go on with it is kept only when it is longer than `minimumMs` by itself.
ContinuationVerdict judgeContinuation(const CutConversation& cut, bool runHadSound, qint64 runMs,
                                      const QDateTime& runStart, qint64 minimumMs, qint64 windowMs);
