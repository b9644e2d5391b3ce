#include "recorder/audio/lines/segmentappend.h"

#include "recorder/audio/wavestreamadapter.h"

bool appendToSegment(TWaveStreamAdapter& segment, const TWaveStreamAdapter& run)
{
    // Far beyond the longest wave a RIFF file can hold (about 149 hours in the line format),
    // and small enough that no conversion to bytes overflows.
    constexpr qint64 kBeyondAnyWaveMs = qint64(1) << 40;
    return segment.Insert(kBeyondAnyWaveMs, run);
}
