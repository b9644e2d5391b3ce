#include "recorder/instance/instancecheck.h"

#include "recorder/instance/endpointentry.h"

namespace InstanceCheck {

std::optional<QString> registerOwner(TAppDubluServer& server)
{
    const std::optional<QString> before =
        EndpointEntry(server.place(), server.IDApp).read(server.NumeApp);
    server.Start();
    if (before && *before != server.AppHandle())
        return before;
    return std::nullopt;
}

std::unique_ptr<InstanceWait> begin(const Clock& clock, const InstancePlace& place,
                                    TAppDubluServer& server)
{
    auto wait = std::make_unique<InstanceWait>(clock, place);
    wait->client().IDApp = kIDApp;
    wait->client().NumeApp = kNumeApp;
    const QString registered = server.Verifica();
    wait->client().Start(registered, server.AppHandle());
    return wait;
}

} // namespace InstanceCheck
