#include "launcher/launcherengine.h"

#include "launcher/recorderstart.h"
#include "shared/guarded.h"

#include <QDir>

LauncherEngine::LauncherEngine(const Clock& clock, QString programFolder, QStringList arguments,
                               QObject* parent)
    : QObject(parent), m_programFolder(std::move(programFolder)), m_arguments(std::move(arguments)),
      m_countdown(clock)
{
    connect(&m_countdown, &LauncherCountdown::recorderStartRequested, this,
            &LauncherEngine::startRecorderNow);
}

LauncherEngine::~LauncherEngine() = default;

void LauncherEngine::FormCreate()
{
    m_settings = LauncherSettings();
    m_countdown.setMaximum(LaunchPlan::kDefaultCountdownSeconds);
    m_opacity = launcherOpacity(m_settings.transparent);
    guarded("creating the launcher window", [this] {
        m_database = std::make_unique<LauncherDatabase>(dataFolder());
        if (m_database->isOpen())
            m_settings = LauncherSettings::load(m_database->settings());
        m_commandLine = LauncherCommandLine::parse(m_arguments);
        m_plan = LaunchPlan::decide(m_commandLine, m_settings);
        m_countdown.setMaximum(m_plan.countdownSeconds);
        m_opacity = launcherOpacity(m_settings.transparent);
    });
}

void LauncherEngine::FormShow()
{
    m_countdown.FormShow();
    // Everything the launcher reads has been read by now. The connection ends here rather
    // than at the close, so that the recorder it starts finds no other connection on the
    // file (its start-up may have to repair it).
    FormClose();
}

void LauncherEngine::FormClose()
{
    if (m_database)
        m_database->close();
}

QString LauncherEngine::folderNotWritableMessage(const QString& reason) const
{
    QString text =
        LauncherMessages::text(LauncherMessages::kFolderNotWritable, m_settings.language);
    if (text.isEmpty())
        text = LauncherMessages::text(LauncherMessages::kFolderNotWritable, 1);
    return text.arg(QDir::toNativeSeparators(m_programFolder), reason);
}

void LauncherEngine::startRecorderNow()
{
    startRecorder(m_programFolder);
}
