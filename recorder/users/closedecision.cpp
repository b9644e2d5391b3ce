#include "recorder/users/closedecision.h"

#include "recorder/base/runningconfig.h"

CloseAnswer decideClose(const CloseState& state, const RunningConfig& config,
                        const std::function<bool()>& askCredentials)
{
    if (state.forcedClose)
        return CloseAnswer::Allow;
    if (config.closeInTray && !state.exitRequested)
        return CloseAnswer::MinimiseToTray;
    if (config.closeWithPassword && askCredentials) {
        try {
            return askCredentials() ? CloseAnswer::Allow : CloseAnswer::Refuse;
        } catch (...) {
            qWarning("close decision: the credential check failed; the close goes ahead");
            return CloseAnswer::Allow;
        }
    }
    return CloseAnswer::Allow;
}
