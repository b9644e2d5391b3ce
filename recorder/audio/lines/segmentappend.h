#pragma once

class TWaveStreamAdapter;

// Appends the samples of `run` at the very end of `segment`. An insert position given in
// milliseconds is rounded, so the end is named by a position beyond any wave, which the insert
// limits to the segment's data size. False when the insert was refused (formats differ, no
// samples).
bool appendToSegment(TWaveStreamAdapter& segment, const TWaveStreamAdapter& run);
