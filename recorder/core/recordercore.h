#pragma once

#include "recorder/archive/archivecontext.h"
#include "recorder/archive/databaserepair.h"
#include "recorder/base/eventlog.h"
#include "recorder/base/messagetexts.h"
#include "recorder/base/recorderfolders.h"
#include "recorder/base/runningconfig.h"
#include "recorder/base/storagetexts.h"
#include "recorder/core/startupsequence.h"
#include "recorder/users/closedecision.h"
#include "recorder/users/currentuser.h"
#include "shared/translationstore.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class AuditTrail;
class SettingsStore;
class RecordIdGenerator;
class ArchivePaths;
struct DatabaseConnections;
struct LoginContext;
class UsersStore;

// The engine of the main window: folders, databases, settings, queues, the start-up
// sequence, the status clock, the close rules and the shutdown. The window (TDispecerat)
// shows what this decides; everything here runs without a display.
class RecorderCore : public QObject
{
    Q_OBJECT

public:
    static constexpr int kStatusPanelCount = 4;

    RecorderCore(const Clock& clock, const QString& programFolder, QObject* parent = nullptr);
    ~RecorderCore() override;

    // Window creation: folders, the main database, the language settings, the start values,
    // the missing folders, the random generator. Returns false, with the reason in `error`,
    // when the program folder cannot be written or the main database cannot be opened: the
    // recorder must not run without them.
    bool FormCreate(QString* error);

    // The window was shown or activated: the start-up timer runs.
    void FormShow();
    // The message loop went idle.
    void ApplicationEvents1Idle();
    // Start-up timer tick: runs the start-up sequence once, after the first idle.
    void TMStartTimer();
    // Status clock tick: today's date and the time into panels 0 and 1.
    void Timer2Timer();
    // Close decision for a request to close the main window.
    CloseAnswer FormCloseQuery();
    // Shutdown after closing was allowed: lines flushed, tables and the main database closed.
    void FormClose();

    // "Ieşire": close, even with "Close in Tray".
    void Action3Execute();
    // Close without any question (restart, termination signal).
    void forceClose();
    // The restart: a forced close with the full shutdown, after which the recorder's way back
    // brings it again: under its systemd user unit the recorder ends with
    // ServiceSupervision::kRestartExitStatus and the unit starts it; otherwise the launcher
    // `Start` is started with "RESTART" and `ix`, the delay in seconds. False when the launcher
    // cannot be started: the recorder then stays up (it would have no way back).
    // Before the shutdown an audit row "restart" names the cause (kScheduledRestartCause).
    bool RestartAplicatie(int ix);
    // The same with the launcher's command line given ("RESTART" alone after a device fault)
    // and the cause for the audit row.
    bool restartThroughLauncher(const QStringList& launcherArguments, const QString& cause);
    // The status the recorder ends with after its close: kRestartExitStatus when its unit is
    // to start it again, 3 when a restart's launcher did not start, otherwise `loopStatus`.
    int exitStatus(int loopStatus) const;
    static inline const QString kScheduledRestartCause = QStringLiteral("scheduled");
    static inline const QString kWatchdogRestartCause = QStringLiteral("audio watchdog");
    // The user of the restart's audit row: the recorder itself, not the operator logged in.
    static inline const QString kRestartAuditUser = QStringLiteral("Calvetra");
    // A restart was under way and the launcher could not be started after the shutdown.
    bool restartFailed() const { return m_restartFailed; }

    StartupSequence& startup() { return m_startup; }
    // Work run by FormClose before the databases close, in the order added.
    void addShutdownStep(std::function<void()> work);
    // Installed by the login: shows the login dialog and checks the credentials.
    void setCloseCredentialCheck(std::function<bool()> check);

    const RecorderFolders& folders() const { return m_folders; }
    RunningConfig& config() { return m_config; }
    const LanguageState& language() const { return m_translations.state(); }
    // The interface texts of the main database, read at creation.
    TranslationStore& translations() { return m_translations; }
    const TranslationStore& translations() const { return m_translations; }
    SettingsStore& settings();
    DatabaseConnections& connections();
    RecordIdGenerator& ids();
    ArchivePaths& paths();
    const Clock& clock() const { return m_clock; }
    CurrentUser& user() { return m_user; }
    // What the login uses of the running recorder: its user, texts, options, status bar and
    // audit trail, over the users of the main database.
    LoginContext loginContext(UsersStore& users);
    EventLog& events() { return m_events; }
    DatabaseRepair& repair() { return m_repair; }
    // The audit trail of the main database (open once FormCreate succeeded).
    AuditTrail& audit();
    // The texts of the disk guard, the retention and the audit trail, through the lookup.
    const StorageTexts& storageTexts() const { return m_storageTexts; }
    // Appends an event to the event monitor.
    void Evenimente(const QString& s) { m_events.Evenimente(s); }

    MessageTexts TextMesaje;

    bool IdleSeen = false;
    bool StartupDone = false;
    bool ExitRequested = false;
    bool ForcedClose = false;

    // What the archive and the call intake use of the recorder.
    ArchiveContext archiveContext();

    QString statusPanel(int panel) const { return m_statusPanels.at(static_cast<size_t>(panel)); }
    void setStatusPanel(int panel, const QString& text);
    bool isTMStartActive() const { return m_TMStart.isActive(); }

    // The tables, indexes and triggers of the main database, as a repair rebuilds them.
    static std::vector<ExpectedSchemaEntry> mainDatabaseSchema(const Clock& clock);

Q_SIGNALS:
    void statusPanelChanged(int panel, const QString& text);
    // The main window is to close (Algorithm of the close rules decides).
    void closeRequested();
    void startupFinished();

private:
    // After a repair of the main database: the rows of the delivered translation table that
    // the damage took are put back (never an operator's text), with an event.
    void refillAfterRepair(const QString& path);
    void addOwnStartupSteps();
    void loadLanguageState();
    // Runs a settings load; when it met damage in the main database, repairs the file and
    // runs the load again.
    void loadSettingsRepairing(const std::function<void()>& load);

    const Clock& m_clock;
    RecorderFolders m_folders;
    RunningConfig m_config;
    TranslationStore m_translations;
    CurrentUser m_user;
    EventLog m_events;
    DatabaseRepair m_repair;
    std::unique_ptr<DatabaseConnections> m_connections;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<AuditTrail> m_audit;
    StorageTexts m_storageTexts{m_translations};
    std::unique_ptr<RecordIdGenerator> m_ids;
    std::unique_ptr<ArchivePaths> m_paths;
    StartupSequence m_startup;
    std::vector<std::function<void()>> m_shutdownSteps;
    std::function<bool()> m_closeCredentialCheck;
    std::array<QString, kStatusPanelCount> m_statusPanels;
    // The launcher's command line of a restart under way, started once the shutdown is done.
    std::optional<QStringList> m_restartArguments;
    bool m_restartFailed = false;
    std::optional<int> m_restartExitStatus;
    QTimer m_TMStart;
    QTimer m_Timer2;
};
