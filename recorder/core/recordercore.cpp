#include "recorder/core/recordercore.h"

#include "recorder/archive/archivepaths.h"
#include "recorder/archive/archiveschema.h"
#include "recorder/archive/databaseconnections.h"
#include "recorder/archive/filemaintenance.h"
#include "recorder/archive/recordids.h"
#include "recorder/base/audittrail.h"
#include "recorder/base/launcherstart.h"
#include "recorder/base/restartevents.h"
#include "recorder/base/servicesupervision.h"
#include "recorder/localisation/deliveredrows.h"
#include "recorder/users/usersession.h"
#include "shared/clock.h"
#include "shared/formatdt.h"
#include "shared/guarded.h"
#include "shared/settingsstore.h"

RecorderCore::RecorderCore(const Clock& clock, const QString& programFolder, QObject* parent)
    : QObject(parent), m_clock(clock), m_folders(RecorderFolders::compute(programFolder)),
      m_events(clock, &m_translations), m_repair(clock, m_events),
      m_ids(std::make_unique<RecordIdGenerator>(clock)),
      m_paths(std::make_unique<ArchivePaths>(m_folders.RecordsFolder)),
      m_statusPanels{QStringLiteral("Data:"), QStringLiteral("Ora:"), QStringLiteral("Utilizator:"),
                     QStringLiteral("Stare:")}
{
    m_TMStart.setInterval(100);
    m_Timer2.setInterval(100);
    connect(&m_TMStart, &QTimer::timeout, this, &RecorderCore::TMStartTimer);
    connect(&m_Timer2, &QTimer::timeout, this, &RecorderCore::Timer2Timer);
    connect(&m_repair, &DatabaseRepair::fileRepaired, this, &RecorderCore::refillAfterRepair);
    addOwnStartupSteps();
}

std::vector<ExpectedSchemaEntry> RecorderCore::mainDatabaseSchema(const Clock& clock)
{
    // The tables as the admin tool and the recorder make them, made once in memory.
    Database model(QStringLiteral("CalvetraSchema"), DatabaseKey());
    model.openInMemory();
    SettingsStore(model).Param_Exists(QStringLiteral("Language")); // makes "Parameters"
    model.createTable(ArchiveSchema::kRecordsTable, ArchiveSchema::callRecord());
    ArchiveSchema::ensureIndexes(model, ArchiveSchema::kRecordsTable,
                                 ArchiveSchema::liveRecordsIndexes());
    model.createTable(ArchiveSchema::kTranslateTable, ArchiveSchema::translate());
    model.createTable(ArchiveSchema::kUsersTable, ArchiveSchema::users());
    AuditTrail(model, clock).ensureTable();
    std::vector<ExpectedSchemaEntry> schema;
    for (const QVariantList& row : model.select(QStringLiteral(
             "SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid")))
        schema.push_back(
            {row.value(0).toString(), row.value(1).toString(), row.value(2).toString()});
    return schema;
}

void RecorderCore::refillAfterRepair(const QString& path)
{
    if (!m_connections || path != m_folders.DataFolder + ArchiveSchema::kMainDatabaseFile)
        return;
    const QString delivered = m_folders.DataFolder + DeliveredRows::kFileName;
    const std::optional<int> added =
        DeliveredRows::refill(path, m_connections->main.key(), delivered);
    if (added && *added > 0)
        m_events.Evenimente(
            m_events.text(QStringLiteral("ID0470"),
                          QStringLiteral("Translation table refilled after the repair: %1 "
                                         "missing rows of the delivered table added from %2"),
                          {QString::number(*added), delivered}));
}

RecorderCore::~RecorderCore() = default;

LoginContext RecorderCore::loginContext(UsersStore& users)
{
    return {users,      m_user,   ExitRequested,
            TextMesaje, config(), [this](const QString& text) { setStatusPanel(2, text); },
            &audit()};
}

SettingsStore& RecorderCore::settings()
{
    return *m_settings;
}

DatabaseConnections& RecorderCore::connections()
{
    return *m_connections;
}

RecordIdGenerator& RecorderCore::ids()
{
    return *m_ids;
}

AuditTrail& RecorderCore::audit()
{
    return *m_audit;
}

ArchivePaths& RecorderCore::paths()
{
    return *m_paths;
}

bool RecorderCore::FormCreate(QString* error)
{
    // A recorder that cannot write its folders would run without keeping a single recording.
    // Tried before anything is opened or made, so that a refused folder stays as it was.
    if (const QString problem = m_folders.writeProblem(); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    try {
        const DatabaseKey key = DatabaseKey::derive(DatabasePassword::load(m_folders.DataFolder));
        m_connections = std::make_unique<DatabaseConnections>(key);
        // A main database whose schema cannot be read is rebuilt with these tables, so that
        // the recorder keeps its settings and records on.
        m_repair.expectSchema(m_folders.DataFolder + ArchiveSchema::kMainDatabaseFile,
                              mainDatabaseSchema(m_clock));
        m_repair.openRepairing(m_connections->main,
                               m_folders.DataFolder + ArchiveSchema::kMainDatabaseFile,
                               Database::OpenMode::ExistingOnly);
        m_settings = std::make_unique<SettingsStore>(m_connections->main);
        m_audit = std::make_unique<AuditTrail>(m_connections->main, m_clock);
    } catch (const std::exception& e) {
        if (error)
            *error = QStringLiteral("the main database cannot be opened: ") +
                     QString::fromStdString(e.what());
        m_connections.reset();
        return false;
    }

    try {
        loadSettingsRepairing([this] { loadLanguageState(); });
        // The trail exists before anybody can log in.
        guarded("creating the audit trail", [this] { m_audit->ensureTable(); });

        m_config.searchP = QTime(0, 1, 30);
        m_config.searchM = QTime(0, 1, 30);
        m_config.monitorRows = 200;
        m_config.multipleRecords = false;
        m_user = CurrentUser();

        m_folders.createMissing();
        // Before anything is recorded: what an earlier version left readable to others.
        if (const int changed = m_folders.restrictToOwner())
            qInfo("made %d files and folders of the program folder owner-only", changed);
        m_ids->seed();
    } catch (const std::exception& e) {
        // The remaining creation steps are skipped; the recorder still runs.
        qWarning("creating the main window's engine: %s", e.what());
    }
    // Once more with the folders just made.
    if (const QString problem = m_folders.writeProblem(); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    m_Timer2.start();
    return true;
}

void RecorderCore::loadLanguageState()
{
    m_translations.setState(::loadLanguageState(*m_settings, m_translations.state()));
    m_translations.open(m_connections->main);
}

void RecorderCore::addOwnStartupSteps()
{
    m_startup.add(StartupStep::DeleteTempFiles, [this] {
        // Why the previous recorder restarted itself, if it did.
        RestartEvents::takeUp(m_events, m_folders.TempFolder);
        // Playback files left by an earlier run.
        DelFilesFromDir(m_folders.TempFolder, QStringLiteral("Temp_*.*"));
        // Temporary files of atomic writes cut short by a crash (the file they were to replace
        // is whole): nothing writes yet, so none of them is in use.
        DelFilesFromDir(m_folders.TempFolder, QStringLiteral("*.tmp-*"));
        DelFilesFromDir(m_folders.MessagesFolder, QStringLiteral("*.tmp-*"));
    });
    // The message texts are emptied right before the interface texts fill them.
    m_startup.add(StartupStep::ApplyTexts, [this] { TextMesaje.fill(QString()); });
    m_startup.add(StartupStep::OpenRecords, [this] {
        m_connections->main.ensureTable(ArchiveSchema::kRecordsTable, ArchiveSchema::callRecord());
        ArchiveSchema::ensureIndexes(m_connections->main, ArchiveSchema::kRecordsTable,
                                     ArchiveSchema::liveRecordsIndexes());
    });
    m_startup.add(StartupStep::SearchWindows, [this] {
        loadSettingsRepairing([this] { loadSearchWindows(m_config, *m_settings); });
    });
    m_startup.add(StartupStep::MonitorSettings, [this] {
        loadSettingsRepairing([this] { loadMonitorSettings(m_config, *m_settings); });
        // The options are loaded here, before the server connection is opened, so that the
        // first connection already goes to the configured server.
        loadSettingsRepairing([this] { loadOptions(m_config, *m_settings); });
    });
    m_startup.add(StartupStep::StatusPanel, [this] { setStatusPanel(3, TextMesaje[2]); });
}

void RecorderCore::loadSettingsRepairing(const std::function<void()>& load)
{
    load();
    // A failed read leaves its holder at the start value; when the failure was damage in the
    // main database, the file is repaired and the settings are read once more.
    if (m_repair.repairIfDamaged(m_connections->main))
        load();
}

void RecorderCore::FormShow()
{
    if (!StartupDone)
        m_TMStart.start();
}

void RecorderCore::ApplicationEvents1Idle()
{
    IdleSeen = true;
}

void RecorderCore::TMStartTimer()
{
    if (!IdleSeen)
        return;
    m_TMStart.stop();
    if (StartupDone)
        return;
    StartupDone = true;
    m_startup.run();
    Q_EMIT startupFinished();
}

void RecorderCore::setStatusPanel(int panel, const QString& text)
{
    QString& current = m_statusPanels.at(static_cast<size_t>(panel));
    if (current == text)
        return;
    current = text;
    Q_EMIT statusPanelChanged(panel, text);
}

void RecorderCore::Timer2Timer()
{
    const QDateTime now = m_clock.now();
    setStatusPanel(0, TextMesaje[0] + u' ' + FormatDT::date(now.date()));
    setStatusPanel(1, TextMesaje[1] + u' ' + FormatDT::time(now.time()));
}

CloseAnswer RecorderCore::FormCloseQuery()
{
    const int recording = m_recordingLinesCount ? m_recordingLinesCount() : 0;
    return decideClose({ForcedClose, ExitRequested, recording}, m_config,
                       {m_closeCredentialCheck, m_recordingCloseConfirmation});
}

void RecorderCore::Action3Execute()
{
    ExitRequested = true;
    Q_EMIT closeRequested();
}

void RecorderCore::forceClose()
{
    ForcedClose = true;
    Q_EMIT closeRequested();
}

bool RecorderCore::RestartAplicatie(int ix)
{
    return restartThroughLauncher(LauncherStart::restartArguments(ix), kScheduledRestartCause);
}

bool RecorderCore::restartThroughLauncher(const QStringList& launcherArguments,
                                          const QString& cause)
{
    const QString reason = ServiceSupervision::whyNoWayBack(m_folders.ProgramFolder);
    if (!reason.isEmpty()) {
        qWarning("Restart: %s; the recorder stays up", qUtf8Printable(reason));
        return false;
    }
    // Written now: the shutdown closes the main database. A row that cannot be stored (the
    // warning names it) holds no restart up.
    if (m_audit)
        m_audit->append(kRestartAuditUser, AuditAction::Restart, cause);
    // The way back comes only after the shutdown: a new recorder that came up while this one
    // still ran would find it and end itself.
    m_restartArguments = launcherArguments;
    forceClose();
    return true;
}

int RecorderCore::exitStatus(int loopStatus) const
{
    if (m_restartExitStatus)
        return *m_restartExitStatus;
    return m_restartFailed ? 3 : loopStatus;
}

ArchiveContext RecorderCore::archiveContext()
{
    return {m_clock,        m_config, TextMesaje, m_folders, *m_paths,
            *m_connections, *m_ids,   m_repair,   m_events,  m_translations};
}

void RecorderCore::addShutdownStep(std::function<void()> work)
{
    m_shutdownSteps.push_back(std::move(work));
}

void RecorderCore::setCloseCredentialCheck(std::function<bool()> check)
{
    m_closeCredentialCheck = std::move(check);
}

void RecorderCore::setRecordingLinesCount(std::function<int()> count)
{
    m_recordingLinesCount = std::move(count);
}

void RecorderCore::setRecordingCloseConfirmation(std::function<bool(int)> confirm)
{
    m_recordingCloseConfirmation = std::move(confirm);
}

void RecorderCore::FormClose()
{
    m_TMStart.stop();
    m_Timer2.stop();
    for (auto& step : m_shutdownSteps)
        guarded("shutdown step", step);
    if (m_connections) {
        for (Database* db : {&m_connections->log1, &m_connections->log2, &m_connections->log3,
                             &m_connections->raport, &m_connections->main})
            db->close();
    }
    if (m_restartArguments && ServiceSupervision::underSystemd()) {
        // The unit starts the recorder again once this process has ended with this status.
        m_restartExitStatus = ServiceSupervision::kRestartExitStatus;
        m_restartArguments.reset();
    }
    if (m_restartArguments) {
        QString error;
        if (!LauncherStart::start(m_folders.ProgramFolder, *m_restartArguments, &error)) {
            m_restartFailed = true;
            qWarning("Restart: the launcher could not be started after the shutdown: %s",
                     qUtf8Printable(error));
        }
        m_restartArguments.reset();
    }
}
