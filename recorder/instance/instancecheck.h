#pragma once

#include "recorder/instance/instancewait.h"
#include "recorder/instance/tappdubluserver.h"

#include <memory>
#include <optional>

// The guard's part of the start-up of the recorder that holds its program folder's lock
// (InstanceClaim decided that): its endpoint is stored as the registered one, replacing what a
// recorder that is gone left there, and the splash's wait runs over the recorder's names
// ("Calvetra", "Server"), probing its own server.
namespace InstanceCheck {

inline const QString kIDApp = QStringLiteral("Calvetra");
inline const QString kNumeApp = QStringLiteral("Server");

// Stores `server`'s endpoint as the registered one. Returns the endpoint the entry named
// before, when it named another (left by a recorder that is gone: the lock is held here).
// Entry failures throw std::runtime_error.
std::optional<QString> registerOwner(TAppDubluServer& server);
// The wait of the splash. Entry failures throw std::runtime_error.
std::unique_ptr<InstanceWait> begin(const Clock& clock, const InstancePlace& place,
                                    TAppDubluServer& server);

} // namespace InstanceCheck
