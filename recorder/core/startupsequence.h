#pragma once

#include <functional>
#include <map>
#include <optional>
#include <vector>

// The steps of the recorder's start-up sequence, in the order they run. Each subsystem adds
// its work to the step it belongs to when it is created; the sequence runs once, after all
// windows exist and the message loop has gone idle.
enum class StartupStep
{
    LogoutState,
    DeleteTempFiles,
    CreateQueues,
    ApplyTexts,
    ClearCarryOver,
    ColourSets,
    ApplyFormats,
    OpenRecords,
    DisplaySettings,
    SearchWindows,
    MonitorSettings,
    GridFont,
    EnableQueuePump,
    StatusPanel,
    ServerConnection,
    StartOptionsAndLines,
    ColumnTitles,
    EnableTimers,
};

class StartupSequence
{
public:
    using Work = std::function<void()>;

    // Work of one step runs in the order it was added.
    void add(StartupStep step, Work work);

    // Runs every step in order. An error in a step whose errors are passed over lets the
    // sequence go on; an error in any other step ends the sequence there. Returns the step
    // that ended it, or nothing when all ran.
    std::optional<StartupStep> run();

    static bool errorsPassedOver(StartupStep step);

private:
    std::map<StartupStep, std::vector<Work>> m_work;
};
