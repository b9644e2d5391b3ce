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
        m_translations.setState(m_settings.language);
        if (m_database->isOpen())
            m_translations.open(m_database->database());
    });
}

void LauncherEngine::FormShow()
{
    m_texts = LauncherTexts::lookUp(m_translations);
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
    // The markers are filled before the text is reversed: a reversed "%1" is no marker.
    TranslationStore plain = m_translations;
    LanguageState state = plain.state();
    state.forceRightToLeft = false;
    plain.setState(state);
    QString text = plain.GetTranslation(LauncherMessages::kFolderNotWritableId);
    if (text.isEmpty())
        text = LauncherMessages::folderNotWritableFallback();
    text = text.arg(QDir::toNativeSeparators(m_programFolder), reason);
    return m_translations.state().forceRightToLeft ? DreaptaStanga(text) : text;
}

void LauncherEngine::startRecorderNow()
{
    startRecorder(m_programFolder);
}
