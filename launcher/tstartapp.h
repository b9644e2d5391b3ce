#pragma once

#include <QPoint>
#include <QWidget>

class LauncherButton;
class LauncherEngine;
struct LauncherTexts;
class QLabel;
class QProgressBar;

// The launcher window: a borderless, always-on-top bar without a task-bar entry, with the
// countdown across the top, the four buttons (start now, pause, close, hide) and the label.
// It shows what its engine's countdown decides and passes the buttons on to it.
class TStartApp : public QWidget
{
    Q_OBJECT

public:
    // The engine's creation steps have run. The window shows the design texts until it is
    // shown, and then those of the translation table.
    explicit TStartApp(LauncherEngine& engine, QWidget* parent = nullptr);

    QProgressBar* progres() const { return m_progres; }
    QLabel* label() const { return m_label; }
    LauncherButton* startButton() const { return m_buttons[0]; }
    LauncherButton* pauseButton() const { return m_buttons[1]; }
    LauncherButton* closeButton() const { return m_buttons[2]; }
    LauncherButton* hideButton() const { return m_buttons[3]; }

Q_SIGNALS:
    // The window closed (by the countdown, its close button or the window manager).
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyTexts(const LauncherTexts& texts);
    void showPosition(int position);
    void showPaused(bool paused);

    LauncherEngine& m_engine;
    QProgressBar* m_progres = nullptr;
    QLabel* m_label = nullptr;
    LauncherButton* m_buttons[4] = {};
    bool m_shownOnce = false;
    bool m_dragging = false;
    // Window top − cursor y and window left − cursor x at the press, in screen coordinates.
    QPoint m_dragOffset;
};
