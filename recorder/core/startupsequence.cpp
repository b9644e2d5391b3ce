#include "recorder/core/startupsequence.h"

#include <QtGlobal>
#include <exception>

void StartupSequence::add(StartupStep step, Work work)
{
    m_work[step].push_back(std::move(work));
}

bool StartupSequence::errorsPassedOver(StartupStep step)
{
    // The call list query, the display settings, the search windows and the server
    // connection must not keep the recorder from recording.
    switch (step) {
    case StartupStep::OpenRecords:
    case StartupStep::DisplaySettings:
    case StartupStep::SearchWindows:
    case StartupStep::ServerConnection:
        return true;
    default:
        return false;
    }
}

std::optional<StartupStep> StartupSequence::run()
{
    for (auto& [step, works] : m_work) {
        for (Work& work : works) {
            try {
                work();
            } catch (const std::exception& e) {
                qWarning("start-up step %d: %s", static_cast<int>(step), e.what());
                if (!errorsPassedOver(step))
                    return step;
            }
        }
    }
    return std::nullopt;
}
