#pragma once

#include "recorder/browser/playbackcontrol.h"

#include <QObject>
#include <array>
#include <functional>
#include <optional>

class QAction;
struct CallRecordRow;

// The nine playback actions of the main window over its PlaybackControl: "Redare" (Action5),
// "Stop" (Action9), "Înainte" (Action10), "Înapoi" (Action11), "La început" (Action17),
// "La sfârşit" (Action18), "Pauză" (Action19), "Volum +" (Action20), "Volum -" (Action21).
// Their enabled state mirrors the control's; each has a keyboard shortcut, shown in its
// tooltip. "Redare" plays the row the call list has current.
class PlaybackActions : public QObject
{
    Q_OBJECT

public:
    using CurrentRow = std::function<std::optional<CallRecordRow>()>;

    PlaybackActions(PlaybackControl& control, CurrentRow currentRow, QObject* parent);

    QAction* action(PlaybackControl::Action which) const
    {
        return m_actions[static_cast<size_t>(which)];
    }

    QAction* Action5 = nullptr;  // "Redare"
    QAction* Action9 = nullptr;  // "Stop"
    QAction* Action10 = nullptr; // "Înainte"
    QAction* Action11 = nullptr; // "Înapoi"
    QAction* Action17 = nullptr; // "La început"
    QAction* Action18 = nullptr; // "La sfârşit"
    QAction* Action19 = nullptr; // "Pauză"
    QAction* Action20 = nullptr; // "Volum +"
    QAction* Action21 = nullptr; // "Volum -"

    // "Redare" for the current row of the call list.
    void Action5Execute();

private:
    void syncEnabled();

    PlaybackControl& m_control;
    CurrentRow m_currentRow;
    std::array<QAction*, PlaybackControl::kActionCount> m_actions{};
};
