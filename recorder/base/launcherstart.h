#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The recorder's way back after it ends itself: the launcher `Start` of the program folder,
// started as a detached process that outlives the recorder.
namespace LauncherStart {

inline const QString kProgramName = QStringLiteral("Start");
inline const QString kRestartArgument = QStringLiteral("RESTART");

// `programFolder` ends with "/".
QString programPath(const QString& programFolder);

// The command line of a restart: "RESTART" and the delay in seconds, or "RESTART" alone.
QStringList restartArguments(std::optional<int> delaySeconds);

// Why the launcher cannot be started now (missing, not a file, not executable), or an empty
// text when it can. Checked before the recorder closes itself, so that a recorder whose way
// back is missing stays up.
QString whyNotStartable(const QString& programFolder);

// Starts the launcher with `arguments`, detached, without a working folder of its own. True
// when the process was started; otherwise false with the reason in `error`.
bool start(const QString& programFolder, const QStringList& arguments, QString* error);

} // namespace LauncherStart
