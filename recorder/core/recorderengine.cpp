#include "recorder/core/recorderengine.h"

#include "recorder/archive/annotationarchive.h"
#include "recorder/archive/archiveretention.h"
#include "recorder/archive/attachmentscrub.h"
#include "recorder/archive/callrecordwriter.h"
#include "recorder/archive/databaseconnections.h"
#include "recorder/archive/freespace.h"
#include "recorder/archive/handoffqueues.h"
#include "recorder/archive/recordingarchive.h"
#include "recorder/audio/device/audioplayer.h"
#include "recorder/audio/lines/audiolines.h"
#include "recorder/audio/lines/audiowatchdog.h"
#include "recorder/audio/lines/linewatch.h"
#include "recorder/base/audittrail.h"
#include "recorder/base/restartevents.h"
#include "recorder/browser/annotationcache.h"
#include "recorder/browser/archivefilter.h"
#include "recorder/browser/calllistmodel.h"
#include "recorder/browser/playbackcontrol.h"
#include "recorder/browser/positionbarmodel.h"
#include "recorder/browser/userplaybackvolume.h"
#include "recorder/core/auditobjects.h"
#include "recorder/core/callannotations.h"
#include "recorder/core/instantrecall.h"
#include "recorder/dialogs/autostartentry.h"
#include "recorder/dialogs/optionseditor.h"
#include "recorder/dialogs/othersettings.h"
#include "recorder/instance/instancecheck.h"
#include "recorder/instance/instanceclaim.h"
#include "recorder/instance/instancelock.h"
#include "recorder/instance/tappdubluserver.h"
#include "recorder/intake/callaccounting.h"
#include "recorder/intake/callintake.h"
#include "recorder/intake/callmatching.h"
#include "recorder/localisation/messagetable.h"
#include "recorder/supervision/restartscheduler.h"
#include "recorder/users/usersession.h"
#include "recorder/users/usersstore.h"
#include "shared/guarded.h"
#include "shared/settingsstore.h"
#include "shared/translationstore.h"

#include <QDir>

RecorderEngine::RecorderEngine(const Clock& clock, const QString& programFolder,
                               std::function<QStringList()> captureDevices, QObject* parent)
    : RecorderEngine(clock, programFolder, std::move(captureDevices), nullptr, parent)
{}

RecorderEngine::RecorderEngine(const Clock& clock, const QString& programFolder,
                               std::function<QStringList()> captureDevices,
                               std::unique_ptr<FreeSpaceSource> freeSpace, QObject* parent)
    : QObject(parent), m_core(clock, programFolder), m_captureDevices(std::move(captureDevices)),
      m_freeSpace(freeSpace
                      ? std::move(freeSpace)
                      : std::make_unique<FileSystemFreeSpace>(m_core.folders().ProgramFolder)),
      m_lock(std::make_unique<InstanceLock>(m_core.folders().DataFolder))
{}

RecorderEngine::~RecorderEngine()
{
    releaseInstanceEndpoint();
}

std::unique_ptr<InstanceClaim> RecorderEngine::claimProgramFolder()
{
    return std::make_unique<InstanceClaim>(m_core.clock(), *m_lock, m_core.folders().ProgramFolder);
}

bool RecorderEngine::takeProgramFolderLock(QString* error)
{
    QString reason;
    switch (m_lock->tryAcquire(&reason)) {
    case InstanceLock::Outcome::Held:
        return true;
    case InstanceLock::Outcome::HeldByAnother:
        reason =
            QStringLiteral("another process holds this program folder (%1)").arg(m_lock->path());
        break;
    case InstanceLock::Outcome::Failed:
        // A folder that cannot be written is the likelier cause, and says more.
        if (const QString problem = m_core.folders().writeProblem(); !problem.isEmpty()) {
            if (error)
                *error = problem;
            return false;
        }
        reason = QStringLiteral("the program folder's lock cannot be taken: ") + reason;
        break;
    }
    if (error)
        *error = reason;
    return false;
}

bool RecorderEngine::create(QString* error)
{
    // Before anything is written: one recorder per program folder.
    if (!takeProgramFolderLock(error))
        return false;
    // The endpoint comes next, so that a start waiting for the lock finds this recorder early.
    createInstanceServer();
    if (!m_core.FormCreate(error))
        return false;
    reportInstanceState();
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
    m_lines =
        std::make_unique<AudioLines>(m_core.clock(), m_core.config(), m_core.TextMesaje,
                                     m_core.ids(), m_core.folders(), *m_queues, m_captureDevices);
    m_watchdog = std::make_unique<AudioWatchdog>(*m_lines, m_core.config(), m_core.events(),
                                                 m_core.translations(), m_core.folders());
    m_lineWatch = std::make_unique<LineWatch>(*m_lines, m_core.config(), m_core.events(),
                                              m_core.translations(), m_captureDevices);
    // A line that came back by its retries needs no restart of the whole recorder.
    connect(m_lineWatch.get(), &LineWatch::deviceRecovered, m_watchdog.get(),
            &AudioWatchdog::deviceRecovered);
    connect(m_watchdog.get(), &AudioWatchdog::restartRequested, &m_core,
            [this](const QStringList& launcherArguments) {
                m_core.restartThroughLauncher(launcherArguments,
                                              RecorderCore::kWatchdogRestartCause);
            });
    m_restartScheduler =
        std::make_unique<RestartScheduler>(m_core.clock(), m_core.settings(), m_core.events(),
                                           m_core.translations(), m_core.folders());
    connect(m_restartScheduler.get(), &RestartScheduler::restartDue, &m_core,
            [this](int delaySeconds) { m_core.RestartAplicatie(delaySeconds); });
    connect(m_callAccounting.get(), &CallAccounting::statusChanged, &m_core,
            [this](const QString& text) { m_core.setStatusPanel(3, text); });
    joinOperatorSide();
    joinStorageGuards();
    joinStartupAndShutdown();
    return true;
}

void RecorderEngine::joinStorageGuards()
{
    m_diskGuard = std::make_unique<DiskGuard>(m_core.clock(), *m_freeSpace, m_core.events(),
                                              m_core.storageTexts());
    // Space came back: the recordings and call-detail lines that failed for it are stored now
    // rather than after their retry delay (up to an hour).
    connect(m_diskGuard.get(), &DiskGuard::spaceReturned, this,
            [this] { m_archive->pump().retryWaitingNow(); });
    connect(m_diskGuard.get(), &DiskGuard::statusChanged, this, &RecorderEngine::diskStatusChanged);
    m_retention = std::make_unique<ArchiveRetention>(RetentionContext{
        m_core.clock(), m_core.config(), m_core.paths(), m_core.folders().MessagesFolder,
        m_core.events(), m_core.storageTexts(), m_core.audit(),
        m_archive->pump().pendingCallLines(), *m_intake, *m_annotationArchive});
    m_scrub = std::make_unique<AttachmentScrub>(
        m_core.clock(), m_core.paths(), m_core.connections().main.key(), m_archive->attachments());
    // The thresholds may have been set with the admin tool: read again at every "Setează".
    connect(m_options.get(), &OptionsEditor::settingsChanged, this, [this](const QStringList&) {
        guarded("reading the disk thresholds",
                [this] { m_diskGuard->loadThresholds(m_core.settings()); });
    });
    // One row per "Setează" that changed anything, with each key's old and new value.
    connect(m_options.get(), &OptionsEditor::optionsEdited, this,
            [this](const QStringList& changes) {
                audit(AuditAction::Options, changes.join(QStringLiteral("; ")));
            });
    connect(m_options.get(), &OptionsEditor::autostartRefused, this, [this](const QString& path) {
        m_core.Evenimente(m_core.storageTexts().message(QStringLiteral("ID0904"), {path}));
    });
}

namespace {

// "%1 files -> %2": the recordings an export wrote and its folder.
const QString kExportedFilesId = QStringLiteral("ID0482");

} // namespace

void RecorderEngine::audit(const QString& action, const QString& object)
{
    m_core.audit().append(m_core.user().auditName(), action, object);
}

void RecorderEngine::auditSave(const CallRecordRow& row, const QString& file)
{
    audit(AuditAction::Save, AuditObjects::saved(m_core.storageTexts(), row, file));
}

void RecorderEngine::auditExport(const QString& folder, int files)
{
    // In the interface language, as every text of the trail's window.
    const QStringList values{QString::number(files), folder};
    const QString object = m_core.translations().GetTranslation(kExportedFilesId, values);
    audit(AuditAction::Export,
          object.isEmpty() ? fillMarkers(QStringLiteral("%1 files -> %2"), values) : object);
}

void RecorderEngine::createInstanceServer()
{
    const QString programFolder = m_core.folders().ProgramFolder;
    m_instancePlace = InstancePlace::forProgramFolder(programFolder, &m_instanceProblem);
    if (!m_instancePlace.isValid()) {
        // The usual folder is refused (planted by another user, not writable): one of this
        // process's own; the lock file tells a later start where it is.
        qWarning("single-instance guard: %s; a private folder of this recorder is used instead",
                 qPrintable(m_instanceProblem));
        QString freshProblem;
        m_instancePlace = InstancePlace::fresh(programFolder, &freshProblem);
        m_instancePlaceIsFresh = m_instancePlace.isValid();
        if (!m_instancePlaceIsFresh)
            m_instanceProblem += QStringLiteral("; ") + freshProblem;
    }
    std::unique_ptr<TAppDubluServer> server;
    if (m_instancePlace.isValid()) {
        MessageEndpoint::removeStaleEndpoints(m_instancePlace);
        server = std::make_unique<TAppDubluServer>(m_instancePlace);
        server->IDApp = InstanceCheck::kIDApp;
        server->NumeApp = InstanceCheck::kNumeApp;
        if (server->AppHandle().isEmpty()) {
            m_instanceProblem = server->endpointError();
            server.reset();
        }
    }
    if (server) {
        try {
            m_replacedEndpoint = InstanceCheck::registerOwner(*server);
        } catch (const std::exception& e) {
            m_instanceProblem = QString::fromStdString(e.what());
            server.reset();
        }
    }
    QString error;
    if (!m_lock->describeHolder(server ? m_instancePlace.directory : QString(), &error))
        qWarning("single-instance guard: %s; a second start cannot find this recorder",
                 qPrintable(error));
    if (!server)
        return;
    connect(server.get(), &TAppDubluServer::restoreRequested, this, [this] {
        qInfo("single-instance guard: a second recorder of this program folder asked this one "
              "to come to the front, and ends");
        m_core.Evenimente(m_core.translations().GetTranslation(QStringLiteral("ID0340")));
    });
    m_instanceServer = std::move(server);
}

void RecorderEngine::reportInstanceState()
{
    if (!m_instanceServer) {
        qWarning("single-instance guard: no endpoint (%s); the program folder's lock keeps this "
                 "the only recorder, but a second start cannot bring it to the front",
                 qPrintable(m_instanceProblem));
        m_core.Evenimente(m_core.translations().GetTranslation(QStringLiteral("ID0341")) +
                          QStringLiteral(": ") + m_instanceProblem);
        return;
    }
    if (m_replacedEndpoint) {
        qInfo("single-instance guard: the registered recorder %s is gone; this one takes its "
              "place",
              qPrintable(*m_replacedEndpoint));
        m_core.Evenimente(m_core.translations().GetTranslation(QStringLiteral("ID0342")));
    }
}

std::unique_ptr<InstanceWait> RecorderEngine::beginInstanceCheck()
{
    if (!m_instanceServer)
        return nullptr;
    try {
        return InstanceCheck::begin(m_core.clock(), m_instancePlace, *m_instanceServer);
    } catch (const std::exception& e) {
        qWarning("single-instance guard: the splash's wait: %s", e.what());
        return nullptr;
    }
}

void RecorderEngine::joinStartupAndShutdown()
{
    StartupSequence& startup = m_core.startup();
    // First of the close: the guard's entry and endpoint go, so that a start meanwhile does
    // not take this ending recorder for a running one; it waits for the lock instead, which
    // this process holds until it ends.
    m_core.addShutdownStep([this] { releaseInstanceEndpoint(); });
    // Nobody is logged in: the actions of the rights table are off, the grid is hidden.
    startup.add(StartupStep::LogoutState, [this] { m_session->Activare(false, false, false); });
    startup.add(StartupStep::CreateQueues, [this] { m_queues->clear(); });
    startup.add(StartupStep::ApplyTexts, [this] { SchimbaLimba(); });
    // "Records" exists now (created by the core's own work of this step).
    startup.add(StartupStep::OpenRecords, [this] {
        m_recordsReady = true;
        openMonitorView();
    });
    startup.add(StartupStep::DisplaySettings,
                [this] { loadCallListDisplay(m_callListDisplay, m_core.settings()); });
    startup.add(StartupStep::GridFont, [this] { Q_EMIT callListDisplayChanged(); });
    startup.add(StartupStep::EnableQueuePump, [this] { m_archive->pump().enable(); });
    startup.add(StartupStep::ServerConnection, [this] { m_callAccounting->open(); });
    // After the options have been read: the lines need the devices and types they name.
    startup.add(StartupStep::StartOptionsAndLines, [this] {
        m_options->StartApp(m_captureDevices ? m_captureDevices() : QStringList());
        m_lines->StartLinii();
        m_lineWatch->start();
    });
    // The options are read by now: "Colors display" and the visibility of C5 and C6 decide the
    // rows' colours and the titles of C3 and C4.
    startup.add(StartupStep::ColumnTitles, [this] {
        m_callListDisplay.coloursDisplay = m_core.config().colorsDisplay;
        Q_EMIT callListDisplayChanged();
    });
    startup.add(StartupStep::EnableTimers, [this] {
        m_session->enableTimer3();
        m_callAccounting->enableTimer5();
        m_restartScheduler->StartApp();
        // The options (with the retention's days) are read by now.
        guarded("reading the disk thresholds",
                [this] { m_diskGuard->loadThresholds(m_core.settings()); });
        m_diskGuard->enable();
        m_retention->enable();
        m_scrub->enable();
    });
    // Nothing is removed while the recorder closes.
    m_core.addShutdownStep([this] {
        m_scrub->stop();
        m_retention->stop();
        m_diskGuard->stop();
    });
    // A filter still running stops before the connection it reads through closes.
    m_core.addShutdownStep([this] { m_filter->discard(); });
    // The main window's player stops and its temporary file goes before the archives close.
    m_core.addShutdownStep([this] { m_playback->Stop(); });
    // Every active line hands off or saves what it holds before the databases close.
    m_core.addShutdownStep([this] {
        m_lineWatch->TMRetry().stop();
        m_lines->flushAll();
    });
    // Reading stops, and what the connection still holds (a last line without its break too)
    // is journaled before the waiting lines are saved.
    m_core.addShutdownStep([this] { m_callAccounting->drainAtClose(); });
    // Call-detail lines not stored yet stay in the journal for the next start, which takes
    // them up when it enables the pump. A journal that could not be written is not passed
    // over in silence.
    m_core.addShutdownStep(
        [this] { reportWaitingCallLines(m_archive->pump().saveWaitingCallLines()); });
}

void RecorderEngine::reportWaitingCallLines(const QueuePump::SavedCallLines& saved)
{
    EventLog& events = m_core.events();
    // A table without these rows (filled before they were delivered) still says how many wait.
    const auto textOf = [&](const QString& id, const QString& untranslated,
                            const QStringList& values) {
        const QString text = events.text(id, untranslated, values);
        return text.isEmpty() ? fillMarkers(untranslated, values) : text;
    };
    QString s;
    if (saved.notWritten > 0)
        s = textOf(QStringLiteral("ID0461"),
                   QStringLiteral("Closing: the journal of call-detail lines could not be written "
                                  "(disk full?): %1 lines wait, up to %2 of them are lost"),
                   {QString::number(saved.waiting), QString::number(saved.notWritten)});
    else if (saved.waiting > 0)
        s = textOf(QStringLiteral("ID0460"),
                   QStringLiteral("Closing: %1 call-detail lines wait in the journal to be "
                                  "stored at the next start"),
                   {QString::number(saved.waiting)});
    // The event log ends with this process: the event is kept for the next start too.
    if (!s.isEmpty())
        RestartEvents::Evenimente(events, m_core.folders().TempFolder, s);
}

void RecorderEngine::releaseInstanceEndpoint()
{
    m_instanceServer.reset();
    if (m_instancePlaceIsFresh && !QDir(m_instancePlace.directory).removeRecursively())
        qWarning("single-instance guard: cannot remove %s", qPrintable(m_instancePlace.directory));
    m_instancePlaceIsFresh = false;
}

void RecorderEngine::SchimbaLimba()
{
    const TranslationStore& translations = m_core.translations();
    const QString ready = m_core.TextMesaje[2];
    fillMessageTexts(m_core.TextMesaje, translations);
    // The status panels written from message texts take the new words: the clock's panels at
    // their next tick, the others here.
    if (m_core.statusPanel(3) == ready && !ready.isEmpty())
        m_core.setStatusPanel(3, m_core.TextMesaje[2]);
    m_callAccounting->refreshStatus();
    m_session->refreshStatusPanel();
    if (m_diskGuard)
        m_diskGuard->applyTexts();
    m_callListDisplay.titleTexts.clear();
    for (const QString& id : CallListColumns::titleIds())
        m_callListDisplay.titleTexts.insert(id, translations.GetTranslation(id));
    m_callListDisplay.rightAlignment = translations.state().rightAlignment;
    Q_EMIT callListDisplayChanged();
    guarded("loading the spoken prompts", [&] {
        m_lines->loadPrompts(m_core.folders().ProgramFolder, translations.state().language);
    });
    m_qtTranslations.apply(interfaceLocale());
    Q_EMIT interfaceTextsApplied();
}

QLocale RecorderEngine::interfaceLocale() const
{
    return QtTranslations::localeOf(m_core.translations());
}

void RecorderEngine::changeLanguage(LanguageState state)
{
    TranslationStore& translations = m_core.translations();
    if (state.language < 0)
        state.language = translations.state().language;
    const LanguageState before = translations.state();
    translations.open(m_core.connections().main);
    translations.setState(state);
    SchimbaLimba();
    if (!saveLanguageState(m_core.settings(), state))
        qWarning("language save: the language settings were not all stored");
    const QString change = AuditObjects::languageChange(m_core.storageTexts(), before, state,
                                                        translations.languageNames());
    if (!change.isEmpty())
        audit(AuditAction::Language, change);
}

void RecorderEngine::joinOperatorSide()
{
    Database& main = m_core.connections().main;
    m_users = std::make_unique<UsersStore>(main);
    m_session = std::make_unique<UserSession>(m_core.loginContext(*m_users));
    m_callList = std::make_unique<CallListModel>(main);
    m_annotationArchive = std::make_unique<AnnotationArchive>(m_core.paths(), main.key());
    m_annotationCache = std::make_unique<AnnotationCache>(*m_annotationArchive);
    m_annotations = std::make_unique<CallAnnotations>(
        CallAnnotations::Context{*m_annotationArchive, m_core.audit(), m_core.user(),
                                 m_core.clock(), m_core.events(), m_core.storageTexts()});
    m_callList->setAnnotations(m_annotationCache.get(), &m_core.translations());
    connect(m_annotations.get(), &CallAnnotations::annotationsChanged, m_callList.get(),
            &CallListModel::annotationsChanged);
    m_filter = std::make_unique<ArchiveFilter>(m_core.connections().raport, m_core.paths(),
                                               m_core.events(), m_core.clock());
    connect(m_filter.get(), &ArchiveFilter::progress, this, &RecorderEngine::filterProgress);
    connect(m_filter.get(), &ArchiveFilter::finished, this, [this](bool cancelled) {
        guarded("showing the filter result", [&] { showFilterResult(cancelled); });
    });
    m_options = std::make_unique<OptionsEditor>(
        OptionsContext{m_core.settings(), m_core.config(), m_callListDisplay,
                       m_core.folders().ProgramFolder, AutostartEntry::defaultFolder()});
    m_otherSettings = std::make_unique<OtherSettingsEditor>(m_core.settings(), m_core.config());
    m_options->setDeviceSource(m_captureDevices);
    // "Setează" of the options: lines switched on and off at once, the list repainted with
    // its new colours, widths, columns and titles.
    connect(m_options.get(), &OptionsEditor::lineOptionsChanged, this, [this] {
        guarded("applying the line options", [this] {
            m_lines->applyLineOptions();
            // A line that is on without its device gets its event and its retries now.
            m_lineWatch->TMRetryTimer();
        });
    });
    connect(m_options.get(), &OptionsEditor::callListDisplayChanged, this,
            &RecorderEngine::callListDisplayChanged);
    m_player = std::make_unique<TAudioPlayer>();
    m_playback =
        std::make_unique<PlaybackControl>(*m_player, m_archive->attachments(), m_core.TextMesaje);
    m_recall = std::make_unique<InstantRecall>(
        *m_lines, *m_playback, m_core.config(), m_core.user(), m_core.storageTexts(),
        [this](const QString& action, const QString& object) { audit(action, object); });
    connect(m_playback.get(), &PlaybackControl::playbackStarted, this,
            [this](const QString& recordingId, const QString&) {
                // The row played names the call; a recording played by id alone is named so.
                const std::optional<CallRecordRow> row = m_playback->playingRow();
                audit(AuditAction::Playback,
                      row ? AuditObjects::call(m_core.storageTexts(), *row) : recordingId);
            });
    m_positionBar = std::make_unique<PositionBarModel>(*m_playback, *m_player);
    m_playbackVolume = std::make_unique<UserPlaybackVolume>(m_core.settings(), *m_playback);

    // A login or logout stops the player and has it stopped, then opens the monitor view of
    // the new user's rows.
    connect(m_session.get(), &UserSession::rightsApplied, this,
            [this](const RightsFlags& flags, const RightsView&) {
                guarded("applying the rights to the call list", [&] {
                    m_playback->Activare(flags.any());
                    const CurrentUser& user = m_core.user();
                    m_playbackVolume->userChanged(user.nobody() ? QString() : user.auditName());
                    openMonitorView();
                });
            });
    // Every store and trim of "Records" reaches the monitor view; a filter result is a
    // snapshot and does not follow.
    connect(m_writer.get(), &CallRecordWriter::recordsChanged, this, [this] {
        if (m_monitorView)
            m_callList->refresh();
    });
}

void RecorderEngine::Action22Execute()
{
    guarded("opening the monitor view", [this] { openMonitorView(); });
}

void RecorderEngine::Action16Execute(const FilterCriteria& criteria)
{
    guarded("running the filter", [&] {
        FilterCriteria limited = criteria;
        if (!m_core.user().UserExtension.isEmpty())
            limited.extension = m_core.user().UserExtension;
        m_monitorView = false;
        // The list's query closes and the previous result goes before the new one is built.
        m_callList->close();
        if (!m_filter->start(limited))
            showFilterResult(false);
    });
}

void RecorderEngine::cancelFilter()
{
    guarded("stopping the filter", [this] { m_filter->cancel(); });
}

bool RecorderEngine::isFilterRunning() const
{
    return m_filter->isRunning();
}

void RecorderEngine::showFilterResult(bool cancelled)
{
    // A run stopped by "Monitor" or a login shows nothing.
    if (m_monitorView)
        return;
    m_callList->openFilter(m_filter->connection());
    Q_EMIT callListViewOpened();
    Q_EMIT filterFinished(cancelled);
}

void RecorderEngine::openMonitorView()
{
    m_monitorView = true;
    // The filter result is discarded: the list lets go of it first.
    if (m_callList->isFilterView() || m_filter->isRunning()) {
        m_callList->close();
        m_filter->discard();
    }
    // Before the start-up has made sure "Records" exists there is nothing to read yet.
    if (m_recordsReady)
        m_callList->openMonitor(m_core.user().UserExtension);
    Q_EMIT callListViewOpened();
}
