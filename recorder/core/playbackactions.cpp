#include "recorder/core/playbackactions.h"

#include "recorder/archive/callrecordrow.h"
#include "recorder/core/ribbonkeys.h"
#include "shared/guarded.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QStyle>

namespace {

struct ActionLook
{
    PlaybackControl::Action which;
    const char* caption;
    QStyle::StandardPixmap icon;
};

} // namespace

PlaybackActions::PlaybackActions(PlaybackControl& control, CurrentRow currentRow, QObject* parent)
    : QObject(parent), m_control(control), m_currentRow(std::move(currentRow))
{
    using A = PlaybackControl::Action;
    const ActionLook looks[] = {
        {A::Redare, "Redare", QStyle::SP_MediaPlay},
        {A::Pauza, "Pauză", QStyle::SP_MediaPause},
        {A::Stop, "Stop", QStyle::SP_MediaStop},
        {A::Inainte, "Înainte", QStyle::SP_MediaSeekForward},
        {A::Inapoi, "Înapoi", QStyle::SP_MediaSeekBackward},
        {A::LaInceput, "La început", QStyle::SP_MediaSkipBackward},
        {A::LaSfarsit, "La sfârşit", QStyle::SP_MediaSkipForward},
        {A::VolumPlus, "Volum +", QStyle::SP_MediaVolume},
        {A::VolumMinus, "Volum -", QStyle::SP_MediaVolumeMuted},
    };
    QStyle* style = QApplication::style();
    for (const ActionLook& look : looks) {
        auto* a =
            new QAction(style->standardIcon(look.icon), QString::fromUtf8(look.caption), this);
        const QKeySequence shortcut = QKeySequence::fromString(RibbonKeys::shortcutOf(look.which),
                                                               QKeySequence::PortableText);
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::WindowShortcut);
        a->setToolTip(RibbonKeys::hintOf(a->text(), shortcut.toString(QKeySequence::NativeText)));
        m_actions[static_cast<size_t>(look.which)] = a;
    }
    Action5 = action(A::Redare);
    Action9 = action(A::Stop);
    Action10 = action(A::Inainte);
    Action11 = action(A::Inapoi);
    Action17 = action(A::LaInceput);
    Action18 = action(A::LaSfarsit);
    Action19 = action(A::Pauza);
    Action20 = action(A::VolumPlus);
    Action21 = action(A::VolumMinus);
    const std::array<std::pair<QAction*, void (PlaybackControl::*)()>, 8> simple = {{
        {Action9, &PlaybackControl::Stop},
        {Action10, &PlaybackControl::Inainte},
        {Action11, &PlaybackControl::Inapoi},
        {Action17, &PlaybackControl::LaInceput},
        {Action18, &PlaybackControl::LaSfarsit},
        {Action19, &PlaybackControl::Pauza},
        {Action20, &PlaybackControl::VolumPlus},
        {Action21, &PlaybackControl::VolumMinus},
    }};
    for (const auto& [a, work] : simple)
        connect(a, &QAction::triggered, this, [this, work = work] {
            guarded("a playback action", [&] { (m_control.*work)(); });
        });
    connect(Action5, &QAction::triggered, this, &PlaybackActions::Action5Execute);
    connect(&m_control, &PlaybackControl::actionsChanged, this, &PlaybackActions::syncEnabled);
    syncEnabled();
}

void PlaybackActions::Action5Execute()
{
    guarded("playing the current row", [this] {
        const std::optional<CallRecordRow> row = m_currentRow();
        if (row)
            m_control.Redare(*row);
    });
}

void PlaybackActions::syncEnabled()
{
    for (int i = 0; i < PlaybackControl::kActionCount; ++i)
        m_actions[size_t(i)]->setEnabled(m_control.enabled(PlaybackControl::Action(i)));
}
