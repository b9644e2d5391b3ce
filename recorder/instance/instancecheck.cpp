#include "recorder/instance/instancecheck.h"

namespace InstanceCheck {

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

bool end(TAppDubluServer& server, const InstanceWait& wait)
{
    if (wait.client().dublat)
        return true;
    server.Start();
    return false;
}

} // namespace InstanceCheck
