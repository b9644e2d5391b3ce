#pragma once

#include <QString>

// Starts the recorder "Calvetra" of `programFolder` (ending with "/") as a process of its own,
// without arguments, that goes on after the launcher ends; the recorder shows its window
// through its own start-up. The launcher does not wait for the outcome: a failure (the file
// is missing) leaves a warning and nothing else. False when it could not be started.
bool startRecorder(const QString& programFolder);
