#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The built programs in a temporary program folder, as the end-to-end tests run them.
namespace RecorderProcess {

// Copies the named programs of the build's program folder into `folder` (ending with "/").
bool copyPrograms(const QString& folder, const QStringList& names);
// Starts the folder's Calvetra on the offscreen platform, its error output passed through.
bool start(QProcess& recorder, const QString& folder);

} // namespace RecorderProcess
