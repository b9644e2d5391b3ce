#include "recorder/core/tdispecerat.h"

#include "recorder/archive/databaseconnections.h"
#include "recorder/archive/recordingarchive.h"
#include "recorder/audio/lines/audiolines.h"
#include "recorder/audio/lines/lineindicators.h"
#include "recorder/audio/lines/tliniiaudio.h"
#include "recorder/base/audittrail.h"
#include "recorder/browser/calllistmodel.h"
#include "recorder/browser/calllistview.h"
#include "recorder/browser/exportnames.h"
#include "recorder/browser/exportreport.h"
#include "recorder/browser/playbackcontrol.h"
#include "recorder/browser/playbackpositionbar.h"
#include "recorder/browser/recordingexport.h"
#include "recorder/browser/tfiltru.h"
#include "recorder/core/annotationactions.h"
#include "recorder/core/playbackactions.h"
#include "recorder/core/recallaction.h"
#include "recorder/core/recordercore.h"
#include "recorder/core/recorderengine.h"
#include "recorder/core/ribbonkeyboard.h"
#include "recorder/core/ribbonkeys.h"
#include "recorder/core/taboutbox.h"
#include "recorder/core/taudittrail.h"
#include "recorder/core/terrorlog.h"
#include "recorder/core/tnota.h"
#include "recorder/dialogs/taltesetari.h"
#include "recorder/dialogs/toptiuni.h"
#include "recorder/instance/tappdubluserver.h"
#include "recorder/localisation/ttranslate.h"
#include "recorder/supervision/trestartapp.h"
#include "recorder/users/tparola.h"
#include "recorder/users/tusers.h"
#include "recorder/users/usersession.h"
#include "recorder/users/userstable.h"
#include "shared/guarded.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

TDispecerat::TDispecerat(RecorderEngine& engine, QWidget* parent)
    : QMainWindow(parent), m_engine(engine), m_core(engine.core())
{
    setObjectName(QStringLiteral("Dispecerat"));
    setWindowTitle(QStringLiteral("Calvetra"));
    setWindowIcon(style()->standardIcon(QStyle::SP_MediaVolume));
    Aboutbox = new TAboutbox(this);
    ErrorLog = new TErrorLog(m_core.events(), this);
    AuditTrailWindow = new TAuditTrail(m_core.audit(), m_core.storageTexts(), m_core.clock(), this);
    Parola = new TParola(this);
    Filtru = new TFiltru(m_core.clock(), this);
    Optiuni = new TOptiuni(m_engine.options(), this);
    Optiuni->applyStorageTexts(m_core.storageTexts());
    // Opened from the options dialog, so it stays above it.
    AlteSetari = new TAlteSetari(m_engine.otherSettings(), Optiuni);
    LiniiAudio = new TLiniiAudio(m_engine.lines(), this);
    connect(Optiuni, &TOptiuni::otherSettingsRequested, this,
            [this] { guarded("Alte setări", [this] { AlteSetari->exec(); }); });
    // Opened from the options dialog, with the rights that open it.
    RestartApp = new TRestartApp(m_engine.restartScheduler(), m_core.translations(), Optiuni);
    connect(Optiuni, &TOptiuni::restartScheduleRequested, this, [this] {
        if (!actionEnabled(RightsAction::Action13, rightsFlagsOf(m_core.user().UserRights)))
            return;
        guarded("Restartare aplicatie", [this] { RestartApp->exec(); });
    });
    Users =
        new TUsers(m_core.connections().main, m_core.ids(), m_core.language().rightAlignment, this);
    Translate = new TTranslate(
        m_core.connections().main, m_core.settings(), m_core.translations(),
        [this](const LanguageState& state) { m_engine.changeLanguage(state); }, this);
    Translate->setEditRecorder([this](const QString& what) {
        guarded("recording a translation edit",
                [&] { m_engine.audit(AuditAction::Translations, what); });
    });
    connect(&Users->table(), &UsersTable::userChanged, this,
            [this](const QString& change, const QString& loginName) {
                m_engine.audit(AuditAction::Users, change + QStringLiteral(": ") + loginName);
            });
    createActions();
    createCallList();
    createRibbon();
    createStatusBar();
    createTrayIcon();
    joinEngine();

    connect(&m_core, &RecorderCore::statusPanelChanged, this,
            [this](int panel, const QString& text) { statusPanelLabel(panel)->setText(text); });
    connect(&m_engine, &RecorderEngine::interfaceTextsApplied, this, [this] {
        // A failure leaves the texts applied so far; the ribbon is shown in any case.
        if (!guarded("applying the interface texts", [this] { SchimbaLimba(); }))
            Ribbon->show();
        guarded("showing the lines' indicators", [this] { LinePanel->applyTexts(); });
    });
    connect(&m_core, &RecorderCore::closeRequested, this, &QWidget::close);
    // A second recorder of this program folder asks this one to come to the front.
    if (TAppDubluServer* server = m_engine.instanceServer())
        connect(server, &TAppDubluServer::restoreRequested, this, &TDispecerat::bringToFront);
}

void TDispecerat::bringToFront()
{
    // Minimised, or hidden in the tray: shown again in the state it had before.
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    if (!isVisible())
        show();
    raise();
    activateWindow();
}

TDispecerat::~TDispecerat()
{
    // The close check shows this window's login dialog.
    m_core.setCloseCredentialCheck({});
}

void TDispecerat::createActions()
{
    Action1 = new QAction(style()->standardIcon(QStyle::SP_DialogOkButton),
                          QStringLiteral("Deschide"), this);
    Action2 = new QAction(style()->standardIcon(QStyle::SP_DialogCancelButton),
                          QStringLiteral("Închide"), this);
    Action12 = new QAction(style()->standardIcon(QStyle::SP_DirHomeIcon),
                           QStringLiteral("Utilizatori"), this);
    Action4 = new QAction(style()->standardIcon(QStyle::SP_MediaVolume),
                          QStringLiteral("Linii audio"), this);
    Action13 = new QAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                           QStringLiteral("Opţiuni"), this);
    Action16 = new QAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                           QStringLiteral("Filtrare"), this);
    Action16->setCheckable(true);
    connect(Action4, &QAction::triggered, this,
            [this] { guarded("Linii audio", [this] { LiniiAudio->exec(); }); });
    connect(Action13, &QAction::triggered, this,
            [this] { guarded("Opţiuni", [this] { Optiuni->exec(); }); });
    connect(Action16, &QAction::triggered, this, &TDispecerat::Action16Execute);
    Action15 = new QAction(style()->standardIcon(QStyle::SP_DialogSaveButton),
                           QStringLiteral("Salvează"), this);
    Action24 =
        new QAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QStringLiteral("Exportă"), this);
    connect(Action15, &QAction::triggered, this, &TDispecerat::Action15Execute);
    connect(Action24, &QAction::triggered, this, &TDispecerat::Action24Execute);
    m_exportFolders = std::make_unique<ExportFolders>(QDir::homePath());

    Export = new RecordingExport(m_engine.archive().attachments(), m_core.TextMesaje, this);
    Export->setManifestSource(&m_engine.annotationCache(), &m_core.clock());
    connect(Export, &RecordingExport::captionsChanged, this, &TDispecerat::exportCaptionsChanged);
    // Also an export stopped part way took files out. Its caption then says what it did.
    connect(Export, &RecordingExport::finished, this, [this](int filesWritten, bool) {
        guarded("recording the export",
                [&] { m_engine.auditExport(m_exportFolder, filesWritten); });
        ExportCaption->setText(ExportReport::done(m_core.storageTexts(), filesWritten,
                                                  Export->rowsFailed(), m_exportFolder));
    });
    // While it runs the export walks the list's current row through the rows. Over a snapshot
    // of the monitor view the live list may have moved (new rows, a trim): the row exported
    // is found there by its record id, and one no longer listed is not shown.
    connect(Export, &RecordingExport::progress, this, [this](int row, int) {
        CallListModel& list = m_engine.callList();
        const int live = m_exportOverSnapshot && m_exportRows
                             ? list.rowOfRecord(m_exportRows->rowAt(row).cnp)
                             : row;
        const int column = DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().column() : 0;
        const QModelIndex at = list.index(live, column);
        if (at.isValid())
            DBGrid1->setCurrentIndex(at);
    });
    // A filter result does not change while an export goes through it, but its order and the
    // view do: a sort, "Monitor", "Filtrare" or a login stop the export rather than let it
    // continue over other rows.
    const auto stopExportOverFilter = [this] {
        if (Export->running() && !m_exportOverSnapshot)
            Export->stop();
    };
    connect(&m_engine.callList(), &QAbstractItemModel::modelAboutToBeReset, this,
            stopExportOverFilter);
    connect(&m_engine.callList(), &QAbstractItemModel::layoutAboutToBeChanged, this,
            stopExportOverFilter);
    Action22 = new QAction(style()->standardIcon(QStyle::SP_FileDialogListView),
                           QStringLiteral("Monitor"), this);
    Action22->setCheckable(true);
    Action22->setChecked(true);
    connect(Action1, &QAction::triggered, this, &TDispecerat::Action1Execute);
    connect(Action2, &QAction::triggered, this,
            [this] { guarded("Action2Execute", [this] { m_engine.session().Action2Execute(); }); });
    connect(Action12, &QAction::triggered, this, &TDispecerat::Action12Execute);
    connect(Action22, &QAction::triggered, this, [this] {
        m_engine.Action22Execute();
        // "Monitor" stays on: a click on it while it is on opens the view again.
        syncViewButtons();
    });
    Playback = new PlaybackActions(
        m_engine.playback(), [this] { return DBGrid1->currentRecord(); }, this);
    for (QAction* a : Playback->findChildren<QAction*>())
        addAction(a); // the shortcuts work in the whole window
    Nota = new TNota(this);
    Annotations = new AnnotationActions(
        m_engine.annotations(), m_core.storageTexts(), [this] { return DBGrid1->currentRecord(); },
        *Nota, this);
    Recall = new RecallAction(m_engine.recall(), m_core.user(), m_core.storageTexts(), this);
    addAction(Recall->ActionReasculta);
    Action3 = new QAction(QStringLiteral("Ieşire"), this);
    Action6 = new QAction(QStringLiteral("Arată"), this);
    Action7 = new QAction(QStringLiteral("Ascunde"), this);
    Action14 = new QAction(QStringLiteral("Despre"), this);
    Action25 = new QAction(QStringLiteral("Evenimente"), this);
    Action23 = new QAction(style()->standardIcon(QStyle::SP_FileDialogInfoView),
                           QStringLiteral("Personalizare limbă"), this);
    connect(Action23, &QAction::triggered, this, &TDispecerat::Action23Execute);
    Action25->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    connect(Action25, &QAction::triggered, ErrorLog, &TErrorLog::execMaximised);
    Action26 = new QAction(style()->standardIcon(QStyle::SP_FileDialogInfoView),
                           m_core.storageTexts().text(407), this);
    connect(Action26, &QAction::triggered, this,
            [this] { guarded("Jurnal de audit", [this] { AuditTrailWindow->execMaximised(); }); });
    Action3->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    Action6->setIcon(style()->standardIcon(QStyle::SP_TitleBarMaxButton));
    Action7->setIcon(style()->standardIcon(QStyle::SP_TitleBarMinButton));
    Action14->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    // The shortcuts of the ribbon's actions work on every page of the ribbon (and while it is
    // hidden): the window holds them, and an action disabled by the rights ignores its key.
    const std::pair<QAction*, RightsAction> shortcuts[] = {{Action1, RightsAction::Action1},
                                                           {Action16, RightsAction::Action16},
                                                           {Action22, RightsAction::Action22},
                                                           {Action15, RightsAction::Action15},
                                                           {Action24, RightsAction::Action24}};
    for (const auto& [action, which] : shortcuts) {
        action->setShortcut(
            QKeySequence::fromString(RibbonKeys::shortcutOf(which), QKeySequence::PortableText));
        action->setShortcutContext(Qt::WindowShortcut);
        action->setToolTip(RibbonKeys::hintOf(
            action->text(), action->shortcut().toString(QKeySequence::NativeText)));
        addAction(action);
    }
    connect(Action3, &QAction::triggered, &m_core, &RecorderCore::Action3Execute);
    connect(Action6, &QAction::triggered, this, &TDispecerat::Action6Execute);
    connect(Action7, &QAction::triggered, this, &QWidget::showMinimized);
    connect(Action14, &QAction::triggered, this, &TDispecerat::Action14Execute);
}

namespace {

// The rows of the monitor view as they were when an export started: the live list follows
// stores and trims while the export runs, and a row must neither be skipped nor written twice
// because the rows moved under it. The live list holds at most one and a half times "Monitor
// rows", so the copy is small.
class SnapshotExportRows final : public ExportRowSource
{
public:
    explicit SnapshotExportRows(CallListModel& model)
    {
        while (model.canFetchMore({}))
            model.fetchMore({});
        m_rows.reserve(size_t(model.rowCount()));
        for (int i = 0; i < model.rowCount(); ++i)
            m_rows.push_back(model.rowAt(i));
    }
    int rowCount() override { return int(m_rows.size()); }
    CallRecordRow rowAt(int row) override { return m_rows.at(size_t(row)); }

private:
    std::vector<CallRecordRow> m_rows;
};

// A group of the ribbon: its actions as buttons and, under them, its caption. `textId` names
// the interface text of the group (its caption when it has no caption of its own).
QWidget* ribbonGroup(QWidget* parent, const QString& name, const char* textId,
                     std::initializer_list<QAction*> actions, QLabel* caption = nullptr)
{
    auto* group = new QWidget(parent);
    group->setProperty(TDispecerat::kTextIdProperty, QString::fromLatin1(textId));
    group->setAccessibleName(name);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(name, group);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setAccessibleName(name);
    for (QAction* a : actions)
        bar->addAction(a);
    layout->addWidget(bar);
    if (caption == nullptr) {
        caption = new QLabel(name, group);
        caption->setAccessibleName(name);
        caption->setProperty(TDispecerat::kTextIdProperty, QString::fromLatin1(textId));
    }
    caption->setParent(group);
    caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(caption);
    return group;
}

} // namespace

void TDispecerat::createRibbon()
{
    // The ribbon: a tab per page, each page a row of groups. Hidden until the interface texts
    // are applied. "Monitor" has a button on the first two pages; both mirror the action.
    Ribbon = new QTabWidget(this);
    Ribbon->setAccessibleName(QStringLiteral("Ribbon"));
    const auto page = [this](const QString& caption, std::initializer_list<QWidget*> groups) {
        auto* widget = new QWidget(Ribbon);
        widget->setAccessibleName(caption);
        auto* layout = new QHBoxLayout(widget);
        layout->setContentsMargins(0, 0, 0, 0);
        for (QWidget* g : groups)
            layout->addWidget(g);
        layout->addStretch(1);
        Ribbon->addTab(widget, caption);
    };
    const QString display = QStringLiteral("Afişare");
    TransportCaption = new QLabel(this);
    TransportCaption->setAccessibleName(QStringLiteral("Poziţie"));
    VolumeCaption = new QLabel(this);
    VolumeCaption->setAccessibleName(QStringLiteral("Volum"));
    ExportCaption = new QLabel(this);
    ExportCaption->setAccessibleName(QStringLiteral("Export"));
    FilterCaption = new QLabel(display, this);
    FilterCaption->setAccessibleName(display);
    page(QStringLiteral("Autentificare"),
         {ribbonGroup(Ribbon, QStringLiteral("Autentificare"), "ID0025",
                      {Action1, Action2, Action3}),
          ribbonGroup(Ribbon, display, "ID0028", {Action22, Action16}, FilterCaption)});
    page(
        QStringLiteral("Fişiere audio"),
        {ribbonGroup(Ribbon, QStringLiteral("Redare"), "ID0011",
                     {Playback->Action17, Playback->Action11, Playback->Action5, Playback->Action19,
                      Playback->Action9, Playback->Action10, Playback->Action18},
                     TransportCaption),
         ribbonGroup(Ribbon, QStringLiteral("Reascultă"), "ID1301", {Recall->ActionReasculta},
                     Recall->Caption),
         ribbonGroup(Ribbon, QStringLiteral("Volum"), "ID0142",
                     {Playback->Action21, Playback->Action20}, VolumeCaption),
         ribbonGroup(Ribbon, QStringLiteral("Export"), "ID0132", {Action15, Action24},
                     ExportCaption),
         ribbonGroup(
             Ribbon, QStringLiteral("După incident"), "ID1417",
             {Annotations->ActionNote, Annotations->ActionHold, Annotations->ActionLiftHold}),
         ribbonGroup(Ribbon, display, "ID0028", {Action22, Action16})});
    page(QStringLiteral("Setări"),
         {ribbonGroup(Ribbon, QStringLiteral("Setări"), "ID0027",
                      {Action4, Action13, Action12, Action23, Action25, Action26})});
    page(QStringLiteral("Despre"),
         {ribbonGroup(Ribbon, QStringLiteral("Despre"), "ID0007", {Action14, Action6, Action7})});
    Ribbon->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    Keyboard = new RibbonKeyboard(Ribbon, DBGrid1, this);
    QStringList tabs;
    for (int i = 0; i < Ribbon->count(); ++i) {
        tabs << Ribbon->tabText(i);
        for (QToolBar* bar : Ribbon->widget(i)->findChildren<QToolBar*>())
            Keyboard->addGroup(i, bar);
    }
    Keyboard->setTabCaptions(tabs);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Ribbon);
    DBGrid1->setParent(central);
    layout->addWidget(DBGrid1, 1);
    PositionBar->setParent(central);
    layout->addWidget(PositionBar);
    layout->addStretch(0);
    setCentralWidget(central);
    Ribbon->hide();
}

void TDispecerat::createCallList()
{
    DBGrid1 = new CallListView(m_engine.callList(), this);
    DBGrid1->setPopupActions({Playback->Action5, Playback->Action19, Playback->Action9,
                              Playback->Action17, Playback->Action11, Playback->Action10,
                              Playback->Action18, Action15, Action16, Action22});
    connect(DBGrid1, &CallListView::recordingCellDoubleClicked, this,
            &TDispecerat::DBGrid1DblClick);
    PositionBar = new PlaybackPositionBar(m_engine.positionBar(), this);
}

void TDispecerat::joinEngine()
{
    UserSession& session = m_engine.session();
    PlaybackControl& playback = m_engine.playback();
    connect(&session, &UserSession::rightsApplied, this,
            [this](const RightsFlags&, const RightsView& view) { rightsApplied(view); });
    connect(&session, &UserSession::timer3Finished, this, &TDispecerat::Timer3Finished);
    m_core.setCloseCredentialCheck(session.closeCredentialCheck(Parola->asker()));
    connect(&m_engine, &RecorderEngine::callListDisplayChanged, this,
            [this] { DBGrid1->applyDisplay(m_engine.callListDisplay()); });
    connect(&m_engine, &RecorderEngine::callListViewOpened, this, [this] {
        DBGrid1->moveToLastRow();
        syncViewButtons();
        // A run discarded by "Monitor" or a login ends without its own report.
        if (!m_engine.isFilterRunning())
            resetFilterCaptions();
    });
    connect(&m_engine, &RecorderEngine::filterProgress, this, [this](qint64 done, qint64 total) {
        FilterCaption->setText(QStringLiteral("%1 / %2").arg(done).arg(total));
        Action16->setText(m_core.translations().GetTranslation(QStringLiteral("ID0012")));
    });
    connect(&m_engine, &RecorderEngine::filterFinished, this, [this](bool) {
        resetFilterCaptions();
        syncViewButtons();
    });
    connect(&playback, &PlaybackControl::playingRecordingChanged, DBGrid1,
            &CallListView::setPlayingRecordingId);
    connect(&playback, &PlaybackControl::captionsChanged, this, [this, &playback] {
        TransportCaption->setText(playback.positionCaption());
        VolumeCaption->setText(playback.volumeCaption());
    });
    // Nobody is logged in until the start-up has run and somebody logs in.
    rightsApplied(rightsViewOf({}));
}

void TDispecerat::rightsApplied(const RightsView& view)
{
    // The rows of an export belong to the user who started it.
    if (Export->running())
        Export->stop();
    Action1->setEnabled(view.isEnabled(RightsAction::Action1));
    Action2->setEnabled(view.isEnabled(RightsAction::Action2));
    Action4->setEnabled(view.isEnabled(RightsAction::Action4));
    Action13->setEnabled(view.isEnabled(RightsAction::Action13));
    Action16->setEnabled(view.isEnabled(RightsAction::Action16));
    Action12->setEnabled(view.isEnabled(RightsAction::Action12));
    Action15->setEnabled(view.isEnabled(RightsAction::Action15));
    Action22->setEnabled(view.isEnabled(RightsAction::Action22));
    Action24->setEnabled(view.isEnabled(RightsAction::Action24));
    Action25->setEnabled(view.isEnabled(RightsAction::Action25));
    Action23->setEnabled(view.isEnabled(RightsAction::Action23));
    Action26->setEnabled(view.isEnabled(RightsAction::Action26));
    Recall->setLoggedIn(view.isEnabled(RightsAction::Action5));
    Filtru->setUserExtension(m_core.user().UserExtension);
    Annotations->rightsApplied();
    syncViewButtons();
    DBGrid1->setEnabled(view.gridEnabled);
    DBGrid1->setVisible(view.gridShown);
    if (DBGrid1->isEnabled()) {
        DBGrid1->setFocus();
        return;
    }
    // Nobody logged in: the keyboard waits on "Deschide".
    Ribbon->setCurrentIndex(0);
    Keyboard->focusAction(Action1);
}

void TDispecerat::Timer3Finished(Timer3Next next)
{
    switch (next) {
    case Timer3Next::MinimiseToTray:
        showMinimized();
        break;
    case Timer3Next::PromptLogin:
        Action1Execute();
        break;
    case Timer3Next::Nothing:
        break;
    }
}

void TDispecerat::Action1Execute()
{
    if (!m_core.user().nobody())
        return;
    // The dialog stays open while the name and password log nobody in, and says why.
    guarded("Action1Execute", [this] {
        Parola->askUntil([this](const LoginEntry& entry) {
            const TranslationStore& tr = m_core.translations();
            switch (m_engine.session().login([&entry] { return entry; })) {
            case LoginOutcome::WrongCredentials:
                return tr.GetTranslation(QStringLiteral("ID0907"));
            case LoginOutcome::NoRights:
                return tr.GetTranslation(QStringLiteral("ID0908"));
            case LoginOutcome::LoggedIn:
            case LoginOutcome::Cancelled:
                break;
            }
            return QString();
        });
    });
}

void TDispecerat::DBGrid1DblClick()
{
    guarded("DBGrid1DblClick", [this] {
        if (Playback->Action5->isEnabled())
            Playback->Action5Execute();
        else
            Playback->Action9->trigger();
        Ribbon->setCurrentIndex(1);
    });
}

void TDispecerat::Action15Execute()
{
    guarded("Action15Execute", [this] {
        const auto row = DBGrid1->currentRecord();
        if (!row || row->c3.isEmpty() || row->c9.isEmpty())
            return;
        QFileDialog dialog(this, Action15->text(), m_exportFolders->saveFolder());
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters({QStringLiteral("*.wav"), QStringLiteral("*.*")});
        // The file written ends in ".wav": the dialog asks before replacing that one.
        dialog.setDefaultSuffix(QStringLiteral("wav"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        const QString file = dialog.selectedFiles().constFirst();
        m_exportFolders->fileChosen(file);
        const QString written = ExportNames::saveTarget(file);
        if (saveRecording(m_engine.archive().attachments(), *row, file)) {
            m_engine.auditSave(*row, written);
            ExportCaption->setText(
                ExportReport::done(m_core.storageTexts(), 1, 0, QFileInfo(written).absolutePath()));
        } else {
            ExportCaption->setText(ExportReport::saveFailed(m_core.storageTexts(), written));
        }
    });
}

void TDispecerat::Action16Execute()
{
    guarded("Action16Execute", [this] {
        if (m_engine.isFilterRunning()) {
            m_engine.cancelFilter();
            return;
        }
        const std::optional<FilterCriteria> criteria = Filtru->ask();
        if (criteria)
            m_engine.Action16Execute(*criteria);
        syncViewButtons();
    });
}

void TDispecerat::resetFilterCaptions()
{
    // Before the interface texts are applied the captions are the design's words.
    const TranslationStore& tr = m_core.translations();
    const bool applied = m_core.StartupDone;
    FilterCaption->setText(applied ? tr.GetTranslation(QStringLiteral("ID0028"))
                                   : QStringLiteral("Afişare"));
    Action16->setText(applied ? tr.GetTranslation(QStringLiteral("ID0016"))
                              : QStringLiteral("Filtrare"));
}

void TDispecerat::syncViewButtons()
{
    Action22->setChecked(m_engine.isMonitorView());
    Action16->setChecked(!m_engine.isMonitorView());
}

void TDispecerat::Action24Execute()
{
    guarded("Action24Execute", [this] {
        if (Export->running()) {
            Export->stop();
            return;
        }
        const QString folder = QFileDialog::getExistingDirectory(this, m_core.TextMesaje[3],
                                                                 m_exportFolders->exportFolder());
        if (folder.isEmpty())
            return;
        m_exportFolders->folderChosen(folder);
        m_exportFolder = folder;
        m_exportOverSnapshot = m_engine.isMonitorView();
        if (m_exportOverSnapshot)
            m_exportRows = std::make_unique<SnapshotExportRows>(m_engine.callList());
        else
            m_exportRows = std::make_unique<CallListExportRows>(m_engine.callList());
        Export->start(*m_exportRows, folder, m_core.user().auditName());
    });
}

void TDispecerat::exportCaptionsChanged()
{
    // Until the interface texts are filled the captions fall back to the design's words.
    const QString caption = Export->actionCaption();
    Action24->setText(!caption.isEmpty()  ? caption
                      : Export->running() ? QStringLiteral("Stop")
                                          : QStringLiteral("Exportă"));
    ExportCaption->setText(Export->progressCaption());
}

void TDispecerat::Action12Execute()
{
    guarded("Action12Execute", [this] { Users->execMaximised(); });
}

void TDispecerat::createStatusBar()
{
    const std::array<int, 4> widths = {120, 100, 300, 50};
    const std::array<const char*, 4> names = {"Data", "Ora", "Utilizator", "Stare"};
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(m_core.statusPanel(i), this);
        label->setAccessibleName(QString::fromUtf8(names[size_t(i)]));
        label->setMinimumWidth(widths[static_cast<size_t>(i)]);
        if (i < 3)
            label->setAlignment(Qt::AlignCenter);
        statusBar()->addWidget(label, i == 3 ? 1 : 0);
        m_panels[static_cast<size_t>(i)] = label;
    }
    LinePanel = new LineIndicators(m_engine.lineWatch(), this);
    statusBar()->addPermanentWidget(LinePanel);
    DiskPanel = new QLabel(this);
    DiskPanel->setAccessibleName(m_core.storageTexts().text(430));
    DiskPanel->hide();
    statusBar()->addPermanentWidget(DiskPanel);
    connect(&m_engine, &RecorderEngine::diskStatusChanged, this,
            [this](DiskLevel level, const QString& text) {
                DiskPanel->setText(text);
                DiskPanel->setStyleSheet(level == DiskLevel::Hard
                                             ? QStringLiteral("color: white; background: #c00000; "
                                                              "font-weight: bold; padding: 0 6px;")
                                             : QStringLiteral("color: #7a4a00; background: "
                                                              "#ffe08a; padding: 0 6px;"));
                DiskPanel->setVisible(!text.isEmpty());
            });
}

void TDispecerat::createTrayIcon()
{
    m_trayMenu = new QMenu(this);
    m_trayMenu->setTitle(QStringLiteral("Calvetra"));
    m_trayMenu->addSection(QStringLiteral("Calvetra"));
    m_trayMenu->addAction(Action6);
    m_trayMenu->addAction(Action7);
    m_trayMenu->addAction(Action14);
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(Action3);

    TrayIcon1 = new QSystemTrayIcon(windowIcon(), this);
    TrayIcon1->setToolTip(QStringLiteral("Calvetra"));
    TrayIcon1->setContextMenu(m_trayMenu);
    connect(TrayIcon1, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
                    TrayIcon1DblClick();
            });
    TrayIcon1->show();
}

void TDispecerat::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    m_core.FormShow();
    // A zero timer fires once the event queue has been worked off: the first idle moment.
    QTimer::singleShot(0, &m_core, &RecorderCore::ApplicationEvents1Idle);
}

void TDispecerat::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        ApplicationEvents1Minimize();
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        m_core.FormShow();
}

void TDispecerat::ApplicationEvents1Minimize()
{
    // Only the tray icon stays; without a tray host the window stays minimised instead, so
    // that it can still be reached.
    const RunningConfig& c = m_core.config();
    if ((c.closeInTray || c.startInTray) && QSystemTrayIcon::isSystemTrayAvailable())
        QTimer::singleShot(0, this, &QWidget::hide);
}

void TDispecerat::TrayIcon1DblClick()
{
    Action6Execute();
}

void TDispecerat::Action6Execute()
{
    showNormal();
    raise();
    activateWindow();
}

void TDispecerat::Action23Execute()
{
    guarded("Personalizare limbă", [this] { Translate->exec(); });
}

void TDispecerat::Action14Execute()
{
    Aboutbox->exec();
}

void TDispecerat::closeEvent(QCloseEvent* event)
{
    switch (m_core.FormCloseQuery()) {
    case CloseAnswer::Allow:
        Export->stop();
        m_core.FormClose();
        event->accept();
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return;
    case CloseAnswer::MinimiseToTray:
        showMinimized();
        break;
    case CloseAnswer::Refuse:
        break;
    }
    event->ignore();
}
