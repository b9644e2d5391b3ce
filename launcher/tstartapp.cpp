#include "launcher/tstartapp.h"

#include "launcher/launcherbutton.h"
#include "launcher/launcherengine.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScreen>

namespace {

// clSkyBlue, 0x00BBGGRR 0xF0CAA6.
const QColor kBackground(0xA6, 0xCA, 0xF0);

} // namespace

TStartApp::TStartApp(LauncherEngine& engine, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_engine(engine)
{
    setObjectName(QStringLiteral("TStartApp"));
    setWindowTitle(QStringLiteral("Start Server CTI"));
    setFixedSize(400, 66);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kBackground);
    setPalette(palette);
    setAutoFillBackground(true);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(9);
    setFont(font);

    const LauncherCountdown& countdown = m_engine.countdown();
    m_progres = new QProgressBar(this);
    m_progres->setObjectName(QStringLiteral("progres"));
    m_progres->setGeometry(0, 0, 400, 35);
    m_progres->setRange(0, 100);
    m_progres->setTextVisible(true);
    m_progres->setAlignment(Qt::AlignCenter);
    m_progres->installEventFilter(this);

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("AdvSmoothLabel1"));
    m_label->setGeometry(148, 39, 252, 25);

    const struct
    {
        const char* name;
        LauncherButton::Symbol symbol;
        int left;
    } buttons[] = {
        {"AdvSmoothButton1", LauncherButton::Symbol::Start, 6},
        {"AdvSmoothButton2", LauncherButton::Symbol::Pause, 37},
        {"AdvSmoothButton3", LauncherButton::Symbol::Close, 68},
        {"AdvSmoothButton4", LauncherButton::Symbol::Hide, 116},
    };
    for (int i = 0; i < 4; ++i) {
        m_buttons[i] = new LauncherButton(buttons[i].symbol, this);
        m_buttons[i]->setObjectName(QString::fromLatin1(buttons[i].name));
        m_buttons[i]->move(buttons[i].left, 36);
    }

    LauncherCountdown* engineCountdown = &m_engine.countdown();
    connect(startButton(), &QToolButton::clicked, engineCountdown, &LauncherCountdown::startClick);
    connect(pauseButton(), &QToolButton::clicked, engineCountdown, &LauncherCountdown::pauseClick);
    connect(closeButton(), &QToolButton::clicked, engineCountdown, &LauncherCountdown::closeClick);
    connect(hideButton(), &QToolButton::clicked, this, &QWidget::hide);
    connect(engineCountdown, &LauncherCountdown::positionChanged, this, &TStartApp::showPosition);
    connect(engineCountdown, &LauncherCountdown::pausedChanged, this, &TStartApp::showPaused);
    connect(engineCountdown, &LauncherCountdown::closeRequested, this, &QWidget::close);

    applyTexts(m_engine.texts());
    showPosition(countdown.position());
    setWindowOpacity(m_engine.opacity() / 255.0);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(launcherWindowPosition(screen->geometry().width(),
                                    screen->availableGeometry().height(), size()));
}

void TStartApp::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    m_engine.FormShow();
    applyTexts(m_engine.texts());
    showPosition(m_engine.countdown().position());
}

void TStartApp::applyTexts(const LauncherTexts& texts)
{
    startButton()->setHint(texts.startHint);
    pauseButton()->setHint(m_engine.countdown().isPaused() ? texts.resumeHint : texts.pauseHint);
    closeButton()->setHint(texts.closeHint);
    hideButton()->setHint(texts.hideHint);
    m_label->setText(texts.label);
    // A missing text leaves the controls their earlier names.
    if (!texts.label.isEmpty()) {
        m_label->setAccessibleName(texts.label);
        m_progres->setAccessibleName(texts.label);
    }
}

void TStartApp::closeEvent(QCloseEvent* event)
{
    // Closed by the window manager too: the count ends, and the recorder is not started.
    m_engine.countdown().closeClick();
    m_engine.FormClose();
    event->accept();
    Q_EMIT closed();
}

void TStartApp::showPosition(int)
{
    const LauncherCountdown& countdown = m_engine.countdown();
    const int percent = countdown.percent();
    m_progres->setValue(percent);
    m_progres->setFormat(m_engine.texts().barText(percent, countdown.secondsLeft()));
}

void TStartApp::showPaused(bool paused)
{
    const LauncherTexts& texts = m_engine.texts();
    pauseButton()->setHint(paused ? texts.resumeHint : texts.pauseHint);
    pauseButton()->setSymbol(paused ? LauncherButton::Symbol::Resume
                                    : LauncherButton::Symbol::Pause);
}

bool TStartApp::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_progres)
        return QWidget::eventFilter(watched, event);
    // Dragging the bar moves the window; cursor positions are screen coordinates.
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const QPoint cursor = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        m_dragOffset = pos() - cursor;
        m_dragging = true;
        return true;
    }
    case QEvent::MouseMove:
        if (m_dragging)
            move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() + m_dragOffset);
        return m_dragging;
    case QEvent::MouseButtonRelease: {
        const QPoint cursor = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        m_dragging = false;
        m_dragOffset = pos() - cursor;
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}
