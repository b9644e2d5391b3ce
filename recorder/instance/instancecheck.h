#pragma once

#include "recorder/instance/instancewait.h"
#include "recorder/instance/tappdubluserver.h"

#include <memory>

// The guard's part of the recorder's start-up, around the wait window: the wait is made with
// the recorder's names ("Calvetra", "Server"), the registered endpoint is looked up (and this
// server's stored when there is none) and probed; after the wait, a recorder that is not a
// duplicate stores its own endpoint.
namespace InstanceCheck {

inline const QString kIDApp = QStringLiteral("Calvetra");
inline const QString kNumeApp = QStringLiteral("Server");

// Steps before the wait. Entry failures throw std::runtime_error.
std::unique_ptr<InstanceWait> begin(const Clock& clock, const InstancePlace& place,
                                    TAppDubluServer& server);
// Steps after the wait: true when this process is a duplicate and must end.
bool end(TAppDubluServer& server, const InstanceWait& wait);

} // namespace InstanceCheck
