#include "recorder/instance/tasteptati.h"

#include "recorder/instance/instancewait.h"

#include <QLabel>
#include <QProgressBar>
#include <QShowEvent>
#include <QTimer>

SplashScreen::SplashScreen(const QString& programName, const QString& versionCaption,
                           const QString& waitCaption, QWidget* parent)
    // It stays on top of the main window, which takes input during the wait (an operator can
    // log in while it shows): clicks and keys on it go through to the window below.
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("Splash"));
    setAccessibleName(programName);
    setFixedSize(450, 200);
    setWindowOpacity(240.0 / 255.0);

    ProgramName = new QLabel(programName, this);
    ProgramName->setAccessibleName(programName);
    QFont big = ProgramName->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    ProgramName->setFont(big);
    ProgramName->move(40, 10);

    Version = new QLabel(versionCaption, this);
    Version->setAccessibleName(versionCaption);
    Version->move(300, 40);

    WaitCaption = new QLabel(waitCaption, this);
    WaitCaption->setAccessibleName(waitCaption);
    WaitCaption->setWordWrap(true);
    WaitCaption->setGeometry(20, 95, 405, 55);

    Progress = new QProgressBar(this);
    Progress->setAccessibleName(programName);
    Progress->setRange(0, 100);
    Progress->setFormat(QStringLiteral("%p%"));
    Progress->setGeometry(20, 155, 405, Progress->sizeHint().height());
}

void SplashScreen::showSplash()
{
    show();
    QTimer::singleShot(kShownMs, this, &QWidget::close);
}

TAsteptati::TAsteptati(InstanceWait& wait, const QString& programName,
                       const QString& versionCaption, const QString& waitCaption, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint), m_wait(wait)
{
    setObjectName(QStringLiteral("Asteptati"));
    setWindowTitle(QStringLiteral("Asteptati"));
    setAccessibleName(QStringLiteral("Asteptati"));
    setGeometry(-10, -10, 10, 10);
    Splash = new SplashScreen(programName, versionCaption, waitCaption);
    connect(&m_wait, &InstanceWait::progressChanged, Splash->Progress, &QProgressBar::setValue);
    // Queued: the wait can end while the window is still being shown, before its modal loop
    // runs, and a close then would leave that loop waiting for ever.
    connect(
        &m_wait, &InstanceWait::finished, this,
        [this] {
            Splash->hide();
            accept();
        },
        Qt::QueuedConnection);
}

TAsteptati::~TAsteptati()
{
    delete Splash;
}

void TAsteptati::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        m_wait.FormShow();
        Splash->showSplash();
    }
}
