#pragma once

#include "recorder/users/rights.h"

#include <QMainWindow>
#include <array>
#include <memory>
#include <vector>

class ExportRowSource;
class LineIndicators;
class CallListView;
class ExportFolders;
class RecordingExport;
class AnnotationActions;
class TNota;
class PlaybackActions;
class PlaybackPositionBar;
class RecallAction;
class QAction;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QTabWidget;
class RecorderCore;
class RecorderEngine;
class RibbonKeyboard;
class TAboutbox;
class TAlteSetari;
class TAuditTrail;
class TErrorLog;
class TFiltru;
class TLiniiAudio;
class TOptiuni;
class TRestartApp;
class TParola;
class TTranslate;
class TUsers;
enum class Timer3Next;

// The recorder's main window: ribbon, call list, playback, status bar, tray icon and the close
// rules. It shows what the engine decides: the rights of the user logged in, the rows of the
// call list and how they are drawn, the state of the player.
class TDispecerat : public QMainWindow
{
    Q_OBJECT

public:
    // The property of a ribbon group (and of its own caption) naming its interface text.
    static constexpr const char* kTextIdProperty = "calvetraTextId";

    explicit TDispecerat(RecorderEngine& engine, QWidget* parent = nullptr);
    ~TDispecerat() override;

    QAction* Action1 = nullptr;               // "Deschide" (login)
    QAction* Action2 = nullptr;               // "Închide" (logout)
    QAction* Action3 = nullptr;               // "Ieşire"
    QAction* Action4 = nullptr;               // "Linii audio"
    QAction* Action6 = nullptr;               // "Arată"
    QAction* Action7 = nullptr;               // "Ascunde"
    QAction* Action12 = nullptr;              // "Utilizatori"
    QAction* Action13 = nullptr;              // "Opţiuni"
    QAction* Action14 = nullptr;              // "Despre"
    QAction* Action15 = nullptr;              // "Salvează"
    QAction* Action16 = nullptr;              // "Filtrare" (a second use while it runs stops it)
    QAction* Action22 = nullptr;              // "Monitor"
    QAction* Action23 = nullptr;              // "Personalizare limbă"
    QAction* Action24 = nullptr;              // "Exportă" (a second use stops the export)
    QAction* Action25 = nullptr;              // "Evenimente"
    QAction* Action26 = nullptr;              // "Jurnal de audit"
    PlaybackActions* Playback = nullptr;      // Action5, 9 ... 11, 17 ... 21
    AnnotationActions* Annotations = nullptr; // "Notă", "Probă", "Ridică proba"
    TNota* Nota = nullptr;
    RecallAction* Recall = nullptr; // "Reascultă" (Ctrl+R), beside the playback actions
    QTabWidget* Ribbon = nullptr;
    RibbonKeyboard* Keyboard = nullptr; // focus, F10, Escape and the access keys of the ribbon
    CallListView* DBGrid1 = nullptr;
    // Under the call list while a recording is loaded: its waveform, position and seeks.
    PlaybackPositionBar* PositionBar = nullptr;
    QLabel* TransportCaption = nullptr; // the position while a recording is loaded
    QLabel* VolumeCaption = nullptr;    // the volume while a recording is loaded
    QLabel* ExportCaption = nullptr;    // the progress of an export
    QLabel* FilterCaption = nullptr;    // the progress of a filter run
    QSystemTrayIcon* TrayIcon1 = nullptr;
    TAboutbox* Aboutbox = nullptr;
    TErrorLog* ErrorLog = nullptr;
    TAuditTrail* AuditTrailWindow = nullptr;
    TParola* Parola = nullptr;
    TUsers* Users = nullptr;
    RecordingExport* Export = nullptr;
    TFiltru* Filtru = nullptr;
    TOptiuni* Optiuni = nullptr;
    TAlteSetari* AlteSetari = nullptr;
    TLiniiAudio* LiniiAudio = nullptr;
    TTranslate* Translate = nullptr;
    TRestartApp* RestartApp = nullptr;

    QLabel* statusPanelLabel(int panel) const { return m_panels.at(static_cast<size_t>(panel)); }
    // The disk guard's panel: hidden while the space is enough, red below the hard threshold.
    QLabel* DiskPanel = nullptr;
    // One indicator per line that is on: recording, listening or failed.
    LineIndicators* LinePanel = nullptr;

    // Puts the interface texts of the current language into every window (the engine has
    // filled the message texts, the call list's titles and the prompts just before): the
    // ribbon is hidden meanwhile and shown at the end.
    void SchimbaLimba();

    // "Deschide": the login dialog, when nobody is logged in.
    void Action1Execute();
    // Double-click on a row's call-type cell: play it (or stop when playing is not offered),
    // then show the page of the playback actions.
    void DBGrid1DblClick();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

public:
    // Restores the window when it is minimised and brings it to the front.
    void bringToFront();

private:
    void createActions();
    void createRibbon();
    void createCallList();
    void createStatusBar();
    void createTrayIcon();
    void joinEngine();
    void rightsApplied(const RightsView& view);
    void Timer3Finished(Timer3Next next);
    void ApplicationEvents1Minimize();
    void TrayIcon1DblClick();
    void Action6Execute();
    void Action12Execute();
    void Action15Execute();
    void Action16Execute();
    // "Monitor" and "Filtrare": exactly one is on, as the list's view.
    void syncViewButtons();
    void resetFilterCaptions();
    void Action24Execute();
    void exportCaptionsChanged();
    void Action14Execute();
    void Action23Execute();
    // The ribbon groups' captions, in the order they were made.
    std::vector<QLabel*> m_groupCaptions;

    RecorderEngine& m_engine;
    RecorderCore& m_core;
    std::array<QLabel*, 4> m_panels{};
    QMenu* m_trayMenu = nullptr;
    std::unique_ptr<ExportFolders> m_exportFolders;
    std::unique_ptr<ExportRowSource> m_exportRows;
    // The running export goes through a copy of the monitor view's rows.
    bool m_exportOverSnapshot = false;
    // The folder of the export running, for its row in the audit trail.
    QString m_exportFolder;
};
