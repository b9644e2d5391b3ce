#include "recorder/archive/recordingarchive.h"

#include "recorder/archive/databaseconnections.h"
#include "recorder/core/recordercore.h"

RecordingArchive::RecordingArchive(RecorderCore& core, QObject* parent)
    : QObject(parent), m_ingestion(core, core.repair()), m_pump(core, m_ingestion),
      m_attachments(core.connections().log2, core.paths(), core.folders().TempFolder, core.clock(),
                    core.repair())
{
    core.startup().add(StartupStep::EnableQueuePump, [this] { m_pump.enable(); });
    // A line handed off a recording: take it up within about 100 ms.
    connect(&core, &RecorderCore::recordingQueued, this,
            [this] { m_pump.setPeriod(QueuePump::kBusyPeriodMs); });
}
