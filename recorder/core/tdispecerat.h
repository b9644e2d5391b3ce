#pragma once

#include <QMainWindow>
#include <array>

class QAction;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QTabWidget;
class RecorderCore;
class TAboutbox;
class TErrorLog;

// The recorder's main window: ribbon, status bar, tray icon and the close rules. It shows
// what RecorderCore decides.
class TDispecerat : public QMainWindow
{
    Q_OBJECT

public:
    explicit TDispecerat(RecorderCore& core, QWidget* parent = nullptr);

    QAction* Action3 = nullptr;  // "Ieşire"
    QAction* Action6 = nullptr;  // "Arată"
    QAction* Action7 = nullptr;  // "Ascunde"
    QAction* Action14 = nullptr; // "Despre"
    QAction* Action25 = nullptr; // "Evenimente"
    QTabWidget* Ribbon = nullptr;
    QSystemTrayIcon* TrayIcon1 = nullptr;
    TAboutbox* Aboutbox = nullptr;
    TErrorLog* ErrorLog = nullptr;

    QLabel* statusPanelLabel(int panel) const { return m_panels.at(static_cast<size_t>(panel)); }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createActions();
    void createRibbon();
    void createStatusBar();
    void createTrayIcon();
    void ApplicationEvents1Minimize();
    void TrayIcon1DblClick();
    void Action6Execute();
    void Action14Execute();

    RecorderCore& m_core;
    std::array<QLabel*, 4> m_panels{};
    QMenu* m_trayMenu = nullptr;
};
