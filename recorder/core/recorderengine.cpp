#include "recorder/core/recorderengine.h"

#include "recorder/archive/callrecordwriter.h"
#include "recorder/archive/handoffqueues.h"
#include "recorder/archive/recordingarchive.h"
#include "recorder/audio/lines/audiolines.h"
#include "recorder/intake/callaccounting.h"
#include "recorder/intake/callintake.h"
#include "recorder/intake/callmatching.h"

RecorderEngine::RecorderEngine(const Clock& clock, const QString& programFolder,
                               std::function<QStringList()> captureDevices, QObject* parent)
    : QObject(parent), m_core(clock, programFolder), m_captureDevices(std::move(captureDevices))
{}

RecorderEngine::~RecorderEngine() = default;

bool RecorderEngine::create(QString* error)
{
    if (!m_core.FormCreate(error))
        return false;
    const ArchiveContext context = m_core.archiveContext();
    m_queues = std::make_unique<HandOffQueues>();
    m_writer = std::make_unique<CallRecordWriter>(context.connections, context.paths,
                                                  context.repair, context.config);
    m_matcher = std::make_unique<RecordingCallMatcher>(context);
    m_intake = std::make_unique<CallIntake>(context, *m_writer);
    m_archive =
        std::make_unique<RecordingArchive>(context, *m_queues, *m_matcher, *m_intake, *m_writer);
    m_callAccounting = std::make_unique<CallAccounting>(m_core.config(), m_core.TextMesaje,
                                                        m_core.events(), *m_queues);
    m_lines = std::make_unique<AudioLines>(m_core.clock(), m_core.config(), m_core.ids(),
                                           m_core.folders(), *m_queues, m_captureDevices);
    connect(m_callAccounting.get(), &CallAccounting::statusChanged, &m_core,
            [this](const QString& text) { m_core.setStatusPanel(3, text); });
    joinStartupAndShutdown();
    return true;
}

void RecorderEngine::joinStartupAndShutdown()
{
    StartupSequence& startup = m_core.startup();
    startup.add(StartupStep::CreateQueues, [this] { m_queues->clear(); });
    startup.add(StartupStep::EnableQueuePump, [this] { m_archive->pump().enable(); });
    startup.add(StartupStep::ServerConnection, [this] { m_callAccounting->open(); });
    // After the options have been read: the lines need the devices and types they name.
    startup.add(StartupStep::StartOptionsAndLines, [this] { m_lines->StartLinii(); });
    startup.add(StartupStep::EnableTimers, [this] { m_callAccounting->enableTimer5(); });
    // Every active line hands off or saves what it holds before the databases close.
    m_core.addShutdownStep([this] { m_lines->flushAll(); });
    // Call-detail lines not stored yet are kept for the next start, which takes them up when
    // it enables the pump.
    m_core.addShutdownStep([this] { m_archive->pump().saveWaitingCallLines(); });
}
