#pragma once

#include "recorder/archive/diskguard.h"
#include "recorder/archive/queuepump.h"
#include "recorder/browser/calllistdisplay.h"
#include "recorder/browser/filtercriteria.h"
#include "recorder/core/recordercore.h"
#include "recorder/instance/instanceplace.h"
#include "recorder/localisation/qttranslations.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class AnnotationArchive;
class AnnotationCache;
class ArchiveFilter;
class CallAnnotations;
struct CallRecordRow;
class ArchiveRetention;
class AttachmentScrub;
class FreeSpaceSource;
class OptionsEditor;
class OtherSettingsEditor;
class AudioLines;
class AudioWatchdog;
class LineWatch;
class CallAccounting;
class CallListModel;
class CallIntake;
class CallRecordWriter;
class HandOffQueues;
class InstantRecall;
class InstanceClaim;
class InstanceLock;
class InstanceWait;
class TAppDubluServer;
class PlaybackControl;
class PositionBarModel;
class RecordingArchive;
class RecordingCallMatcher;
class RestartScheduler;
class TAudioPlayer;
class UserPlaybackVolume;
class UserSession;
class UsersStore;

// The running recorder without its windows: the main window's engine and every subsystem it
// feeds, built once the main database is open and joined up one way. The lines and the
// call-accounting connection hand their work to the queues; the archive's pump drains them
// into the ingestion and the call intake; the ingestion asks the call matching; all call
// records are written through one writer.
class RecorderEngine : public QObject
{
    Q_OBJECT

public:
    // `captureDevices` lists the names of the capture devices in device order.
    RecorderEngine(const Clock& clock, const QString& programFolder,
                   std::function<QStringList()> captureDevices, QObject* parent = nullptr);
    // The same with the free space read from `freeSpace` instead of the program folder's
    // file system.
    RecorderEngine(const Clock& clock, const QString& programFolder,
                   std::function<QStringList()> captureDevices,
                   std::unique_ptr<FreeSpaceSource> freeSpace, QObject* parent = nullptr);
    ~RecorderEngine() override;

    // The start's claim on the program folder: the folder's lock, with the holder asked to
    // come to the front when another process has it. The program runs it before create().
    std::unique_ptr<InstanceClaim> claimProgramFolder();
    // Takes the program folder's lock (when the claim has not already), sets up the guard's
    // endpoint, opens the main database (RecorderCore::FormCreate) and builds the subsystems.
    // False, with the reason in `error`, when the recorder cannot run: nothing is written
    // without the lock held.
    bool create(QString* error);

    RecorderCore& core() { return m_core; }
    HandOffQueues& queues() { return *m_queues; }
    CallRecordWriter& writer() { return *m_writer; }
    RecordingArchive& archive() { return *m_archive; }
    CallIntake& intake() { return *m_intake; }
    CallAccounting& callAccounting() { return *m_callAccounting; }
    AudioLines& lines() { return *m_lines; }
    // `TMCheckAudio`: a device fault restarts the recorder through the launcher.
    AudioWatchdog& watchdog() { return *m_watchdog; }
    // Every line that is on and captures nothing is retried every 5 s, and its status is
    // shown in the status bar.
    LineWatch& lineWatch() { return *m_lineWatch; }
    // `TRestartApp` without its window: the restart schedule and its minute tick.
    RestartScheduler& restartScheduler() { return *m_restartScheduler; }

    UsersStore& users() { return *m_users; }
    UserSession& session() { return *m_session; }
    CallListModel& callList() { return *m_callList; }
    const CallListDisplay& callListDisplay() const { return m_callListDisplay; }
    PlaybackControl& playback() { return *m_playback; }
    // Notes and evidence holds on the rows, for the user logged in; the list shows them.
    CallAnnotations& annotations() { return *m_annotations; }
    AnnotationCache& annotationCache() { return *m_annotationCache; }
    TAudioPlayer& player() { return *m_player; }
    // The position bar under the call list: the player's position, waveform and seeks.
    PositionBarModel& positionBar() { return *m_positionBar; }
    // Each user's playback volume, set at login and stored at each change.
    UserPlaybackVolume& playbackVolume() { return *m_playbackVolume; }
    // "Reascultă": a line's conversation in progress through the main window's player.
    InstantRecall& recall() { return *m_recall; }

    // "Monitor": the live rows of "Records", restricted to the user's extension when one is
    // set, by record id, the last row current. The list then follows every store and trim.
    // A filter result is discarded (a running filter stops).
    void Action22Execute();
    bool isMonitorView() const { return m_monitorView; }

    // "Filtrare", confirmed in the dialog: switches to the filter view at once ("Filtrare" on,
    // "Monitor" off: isMonitorView() is false), and builds the result over the day archives
    // in steps while the window keeps drawing (filterProgress); the list shows no rows
    // meanwhile. When the run ends the list shows the result by date, time and extension
    // (callListViewOpened, then filterFinished). With a user extension set, the result is
    // limited to it whatever `criteria` says.
    void Action16Execute(const FilterCriteria& criteria);
    // Stops a running filter; the rows found so far are shown as the result.
    void cancelFilter();
    bool isFilterRunning() const;
    ArchiveFilter& filter() { return *m_filter; }
    // What "Opţiuni" and "Alte setări" edit; "Setează" applies it to the lines and the list.
    OptionsEditor& options() { return *m_options; }
    OtherSettingsEditor& otherSettings() { return *m_otherSettings; }

    // The engine's side of applying the interface texts (SchimbaLimba): the message texts,
    // the call list's titles and alignment, the spoken prompts and Qt's own texts of the
    // current language; then interfaceTextsApplied, on which the windows take their texts.
    void SchimbaLimba();
    // The locale of the interface language (for the calendars and Qt's own texts).
    QLocale interfaceLocale() const;
    // The language editor's save: the translation table read again, the language state set,
    // every text applied in it, and the three settings stored. A language below 0 (none was
    // chosen) keeps the current one.
    void changeLanguage(LanguageState state);
    // The free space of the program folder's file system, checked every minute once the
    // start-up has run; when the space comes back the pump tries what waits at once.
    DiskGuard& diskGuard() { return *m_diskGuard; }
    // "Keep the archive for N days", checked every minute, acting once a day.
    ArchiveRetention& retention() { return *m_retention; }
    // The daily read-back of the day before's recordings.
    AttachmentScrub& scrub() { return *m_scrub; }

    // A row of the audit trail for the user logged in.
    void audit(const QString& action, const QString& object);
    // "Salvează" wrote the recording of `row` into `file`.
    void auditSave(const CallRecordRow& row, const QString& file);
    // "Exportă" wrote `files` recordings into `folder`.
    void auditExport(const QString& folder, int files);

    // The single-instance guard's server of this recorder, listening since create(); null when
    // its endpoint could not be set up (the lock still keeps this the only recorder of the
    // folder, but a second start cannot bring it to the front).
    TAppDubluServer* instanceServer() { return m_instanceServer.get(); }
    // The wait of the start's splash (6 s, probing this recorder's own server); null without
    // an endpoint. The recorder records meanwhile.
    std::unique_ptr<InstanceWait> beginInstanceCheck();
    // The private folder of the guard's endpoints (invalid when there is none).
    const InstancePlace& instancePlace() const { return m_instancePlace; }

Q_SIGNALS:
    // The colour sets, widths, visible columns or titles of the call list changed.
    void callListDisplayChanged();
    // The list's view was opened again (login, logout, "Monitor"): the window moves to the
    // last row and sets the "Monitor" and "Filtrare" buttons.
    void callListViewOpened();
    // A filter run: days of the range done so far of all its days.
    void filterProgress(qint64 daysDone, qint64 daysTotal);
    // The filter run ended (cancelled: stopped by cancelFilter) and its result is shown.
    void filterFinished(bool cancelled);
    // The interface texts of the current language are to be shown (start-up, language save).
    void interfaceTextsApplied();
    // The disk guard's text for the status bar changed (empty: enough space).
    void diskStatusChanged(DiskLevel level, const QString& text);

private:
    // The event naming the call-detail lines the close left waiting.
    void reportWaitingCallLines(const QueuePump::SavedCallLines& saved);
    void joinStartupAndShutdown();
    bool takeProgramFolderLock(QString* error);
    void createInstanceServer();
    void reportInstanceState();
    void releaseInstanceEndpoint();
    void joinOperatorSide();
    void joinStorageGuards();
    void openMonitorView();
    void showFilterResult(bool cancelled);

    RecorderCore m_core;
    std::function<QStringList()> m_captureDevices;
    std::unique_ptr<HandOffQueues> m_queues;
    std::unique_ptr<CallRecordWriter> m_writer;
    std::unique_ptr<RecordingCallMatcher> m_matcher;
    std::unique_ptr<CallIntake> m_intake;
    std::unique_ptr<RecordingArchive> m_archive;
    std::unique_ptr<CallAccounting> m_callAccounting;
    std::unique_ptr<AudioLines> m_lines;
    std::unique_ptr<AudioWatchdog> m_watchdog;
    std::unique_ptr<LineWatch> m_lineWatch;
    std::unique_ptr<RestartScheduler> m_restartScheduler;
    std::unique_ptr<UsersStore> m_users;
    std::unique_ptr<UserSession> m_session;
    std::unique_ptr<CallListModel> m_callList;
    std::unique_ptr<ArchiveFilter> m_filter;
    std::unique_ptr<AnnotationArchive> m_annotationArchive;
    std::unique_ptr<AnnotationCache> m_annotationCache;
    std::unique_ptr<CallAnnotations> m_annotations;
    std::unique_ptr<OptionsEditor> m_options;
    std::unique_ptr<OtherSettingsEditor> m_otherSettings;
    std::unique_ptr<FreeSpaceSource> m_freeSpace;
    std::unique_ptr<DiskGuard> m_diskGuard;
    std::unique_ptr<ArchiveRetention> m_retention;
    std::unique_ptr<AttachmentScrub> m_scrub;
    CallListDisplay m_callListDisplay;
    bool m_monitorView = true;
    bool m_recordsReady = false;
    std::unique_ptr<TAudioPlayer> m_player;
    std::unique_ptr<PlaybackControl> m_playback;
    std::unique_ptr<PositionBarModel> m_positionBar;
    std::unique_ptr<UserPlaybackVolume> m_playbackVolume;
    std::unique_ptr<InstantRecall> m_recall;
    std::unique_ptr<InstanceLock> m_lock;
    InstancePlace m_instancePlace;
    bool m_instancePlaceIsFresh = false;
    QString m_instanceProblem;
    std::optional<QString> m_replacedEndpoint;
    std::unique_ptr<TAppDubluServer> m_instanceServer;
    QtTranslations m_qtTranslations{m_core.translations()};
};
