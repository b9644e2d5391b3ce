#include "recorder/core/tdispecerat.h"

#include "recorder/core/recordercore.h"
#include "recorder/core/taboutbox.h"
#include "recorder/core/terrorlog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

TDispecerat::TDispecerat(RecorderCore& core, QWidget* parent) : QMainWindow(parent), m_core(core)
{
    setObjectName(QStringLiteral("Dispecerat"));
    setWindowTitle(QStringLiteral("Calvetra"));
    setWindowIcon(style()->standardIcon(QStyle::SP_MediaVolume));
    Aboutbox = new TAboutbox(this);
    ErrorLog = new TErrorLog(m_core.events(), this);
    createActions();
    createRibbon();
    createStatusBar();
    createTrayIcon();

    connect(&m_core, &RecorderCore::statusPanelChanged, this,
            [this](int panel, const QString& text) { statusPanelLabel(panel)->setText(text); });
    connect(&m_core, &RecorderCore::textsApplied, this, [this] { Ribbon->show(); });
    connect(&m_core, &RecorderCore::closeRequested, this, &QWidget::close);
}

void TDispecerat::createActions()
{
    Action3 = new QAction(QStringLiteral("Ieşire"), this);
    Action6 = new QAction(QStringLiteral("Arată"), this);
    Action7 = new QAction(QStringLiteral("Ascunde"), this);
    Action14 = new QAction(QStringLiteral("Despre"), this);
    Action25 = new QAction(QStringLiteral("Evenimente"), this);
    Action25->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    connect(Action25, &QAction::triggered, ErrorLog, &TErrorLog::execMaximised);
    Action3->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    Action6->setIcon(style()->standardIcon(QStyle::SP_TitleBarMaxButton));
    Action7->setIcon(style()->standardIcon(QStyle::SP_TitleBarMinButton));
    Action14->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    connect(Action3, &QAction::triggered, &m_core, &RecorderCore::Action3Execute);
    connect(Action6, &QAction::triggered, this, &TDispecerat::Action6Execute);
    connect(Action7, &QAction::triggered, this, &QWidget::showMinimized);
    connect(Action14, &QAction::triggered, this, &TDispecerat::Action14Execute);
}

void TDispecerat::createRibbon()
{
    // The ribbon: a tab per page, each page a tool bar of its actions. Hidden until the
    // interface texts are applied.
    Ribbon = new QTabWidget(this);
    const auto page = [this](const QString& caption, std::initializer_list<QAction*> actions) {
        auto* bar = new QToolBar(caption, Ribbon);
        bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        for (QAction* a : actions)
            bar->addAction(a);
        Ribbon->addTab(bar, caption);
    };
    page(QStringLiteral("Autentificare"), {Action3});
    page(QStringLiteral("Fişiere audio"), {});
    page(QStringLiteral("Setări"), {Action25});
    page(QStringLiteral("Despre"), {Action14, Action6, Action7});
    Ribbon->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Ribbon);
    layout->addStretch(1);
    setCentralWidget(central);
    Ribbon->hide();
}

void TDispecerat::createStatusBar()
{
    const std::array<int, 4> widths = {120, 100, 300, 50};
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(m_core.statusPanel(i), this);
        label->setMinimumWidth(widths[static_cast<size_t>(i)]);
        if (i < 3)
            label->setAlignment(Qt::AlignCenter);
        statusBar()->addWidget(label, i == 3 ? 1 : 0);
        m_panels[static_cast<size_t>(i)] = label;
    }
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

void TDispecerat::Action14Execute()
{
    Aboutbox->exec();
}

void TDispecerat::closeEvent(QCloseEvent* event)
{
    switch (m_core.FormCloseQuery()) {
    case CloseAnswer::Allow:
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
