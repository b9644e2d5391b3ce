#pragma once

#include <QString>

class RecorderCore;

// The notes and evidence holds of the demo folder: a note on the newest row of "Records" and an
// evidence hold on the one before it, as the demo supervisor would write them, each with its
// row of the audit trail.
namespace DemoAnnotations {

// Throws std::runtime_error when "Records" has fewer than two rows or a write fails.
void add(RecorderCore& core, const QString& supervisor);

} // namespace DemoAnnotations
