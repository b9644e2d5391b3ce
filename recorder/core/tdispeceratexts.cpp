// The interface texts of the main window and of every window it owns (SchimbaLimba).
#include "recorder/audio/lines/tliniiaudio.h"
#include "recorder/base/captions.h"
#include "recorder/browser/playbackcontrol.h"
#include "recorder/browser/playbackpositionbar.h"
#include "recorder/browser/recordingexport.h"
#include "recorder/browser/tfiltru.h"
#include "recorder/core/annotationactions.h"
#include "recorder/core/playbackactions.h"
#include "recorder/core/recallaction.h"
#include "recorder/core/recorderengine.h"
#include "recorder/core/ribbonkeyboard.h"
#include "recorder/core/ribbonkeys.h"
#include "recorder/core/taboutbox.h"
#include "recorder/core/taudittrail.h"
#include "recorder/core/tdispecerat.h"
#include "recorder/core/terrorlog.h"
#include "recorder/dialogs/taltesetari.h"
#include "recorder/dialogs/toptiuni.h"
#include "recorder/localisation/ttranslate.h"
#include "recorder/supervision/trestartapp.h"
#include "recorder/users/tparola.h"
#include "recorder/users/tusers.h"
#include "shared/translationstore.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QToolBar>

namespace {

// An action's caption; its hint repeats the caption with the shortcut, when it has one.
void setActionText(QAction* action, const QString& caption)
{
    setCaption(action, caption);
    action->setToolTip(
        RibbonKeys::hintOf(caption, action->shortcut().toString(QKeySequence::NativeText)));
}

} // namespace

void TDispecerat::SchimbaLimba()
{
    const TranslationStore& tr = m_core.translations();
    const auto text = [&tr](const char* id) {
        return tr.GetTranslation(QString::fromLatin1(id));
    };
    Ribbon->hide();

    const std::pair<QAction*, const char*> actions[] = {
        {Action1, "ID0001"},
        {Action2, "ID0002"},
        {Action3, "ID0003"},
        {Action4, "ID0004"},
        {Action12, "ID0005"},
        {Action13, "ID0006"},
        {Action14, "ID0007"},
        {Action6, "ID0008"},
        {Action7, "ID0009"},
        {Playback->Action5, "ID0011"},
        {Playback->Action9, "ID0012"},
        {Playback->Action10, "ID0013"},
        {Playback->Action11, "ID0014"},
        {Action15, "ID0015"},
        {Action16, "ID0016"},
        {Playback->Action17, "ID0017"},
        {Playback->Action18, "ID0018"},
        {Playback->Action19, "ID0019"},
        {Playback->Action20, "ID0020"},
        {Playback->Action21, "ID0021"},
        {Action22, "ID0022"},
        {Action23, "ID0023"},
        {Action24, "ID0132"},
        {Action25, "ID0160"},
    };
    for (const auto& [action, id] : actions)
        setActionText(action, text(id));
    Recall->applyTexts();
    // A running filter or export keeps the caption that stops it.
    if (m_engine.isFilterRunning())
        Action16->setText(text("ID0012"));
    else
        resetFilterCaptions();
    exportCaptionsChanged();

    const char* const pages[] = {"ID0025", "ID0026", "ID0027", "ID0007"};
    QStringList tabs;
    for (int i = 0; i < Ribbon->count() && i < 4; ++i) {
        const QString caption = text(pages[i]);
        tabs << caption;
        setAccessibleCaption(Ribbon->widget(i), caption);
    }
    // The tab texts with their access keys, and the buttons' keys for the new captions.
    Keyboard->setTabCaptions(tabs);
    for (QWidget* w : Ribbon->findChildren<QWidget*>()) {
        const QString id = w->property(kTextIdProperty).toString();
        if (id.isEmpty())
            continue;
        const QString caption = tr.GetTranslation(id);
        if (auto* label = qobject_cast<QLabel*>(w)) {
            setCaption(label, caption);
            continue;
        }
        setAccessibleCaption(w, caption);
        for (QToolBar* bar : w->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
            bar->setWindowTitle(caption);
            setAccessibleCaption(bar, caption);
        }
    }

    setWindowTitle(text("ID0047"));
    TrayIcon1->setToolTip(text("ID0024"));
    m_trayMenu->setTitle(text("ID0024"));
    if (!m_trayMenu->actions().isEmpty() && m_trayMenu->actions().constFirst()->isSeparator())
        m_trayMenu->actions().constFirst()->setText(text("ID0024"));

    PositionBar->applyTexts(tr);
    Aboutbox->applyTexts(tr);
    LiniiAudio->applyTexts(tr);
    Optiuni->applyTexts(tr);
    Filtru->applyTexts(tr);
    Annotations->applyTexts(tr);
    Parola->applyTexts(tr);
    Translate->applyTexts(tr);
    Users->applyTexts(tr);
    AlteSetari->applyTexts(tr);
    ErrorLog->applyTexts(tr);
    RestartApp->applyTexts(tr);
    AuditTrailWindow->SchimbaLimba();
    Optiuni->applyStorageTexts(m_core.storageTexts());
    Action26->setText(m_core.storageTexts().text(407));
    // After the message texts: the editor's actions and the captions built from them.
    Translate->applyActionTexts(tr);
    TransportCaption->setText(m_engine.playback().positionCaption());
    VolumeCaption->setText(m_engine.playback().volumeCaption());

    Ribbon->show();
}
