#pragma once

#include <QString>

// A recorder run by its systemd user unit ("calvetra.service", Restart=on-failure) finds
// CALVETRA_SUPERVISOR=systemd in its environment, set by the unit. Such a recorder restarts
// itself by ending, after its full shutdown, with kRestartExitStatus, on which the unit starts
// it again; a recorder started any other way restarts through the launcher `Start`.
namespace ServiceSupervision {

inline constexpr const char* kVariable = "CALVETRA_SUPERVISOR";
inline const QString kSystemd = QStringLiteral("systemd");
// EX_TEMPFAIL: "try again". The unit lists it in RestartForceExitStatus.
inline constexpr int kRestartExitStatus = 75;
// The recorder cannot run in its program folder (folder not writable, main database not
// opened): the unit does not restart it on this status (RestartPreventExitStatus).
inline constexpr int kCannotRunExitStatus = 2;

inline const QString kUnitName = QStringLiteral("calvetra.service");

// Whether this process runs under the recorder's systemd user unit.
bool underSystemd();

// The one way back of a recorder that ends itself to restart (the schedule, the audio
// watchdog), as its events name it: the unit under systemd, otherwise the launcher's path.
// `programFolder` ends with "/".
QString wayBack(const QString& programFolder);
// Why that way back is not there now (the launcher missing or not runnable), or an empty text
// when it is; the unit is always there for a recorder it runs.
QString whyNoWayBack(const QString& programFolder);

} // namespace ServiceSupervision
