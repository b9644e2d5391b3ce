#include "recorder/audio/lines/cutconversation.h"

ContinuationVerdict judgeContinuation(const CutConversation& cut, bool runHadSound, qint64 runMs,
                                      const QDateTime& runStart, qint64 minimumMs, qint64 windowMs)
{
    ContinuationVerdict verdict;
    // A wall clock set back across the restart gives a gap below zero; only its size counts.
    verdict.goesOn = runHadSound && cut.end.isValid() && runStart.isValid() &&
                     qAbs(cut.end.msecsTo(runStart)) <= windowMs;
    if (verdict.goesOn)
        verdict.keep = cut.heldMs == 0 || cut.heldMs + runMs > minimumMs;
    else
        verdict.keep = runHadSound && runMs > minimumMs;
    return verdict;
}
