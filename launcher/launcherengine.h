#pragma once

#include "launcher/launchercommandline.h"
#include "launcher/launchercountdown.h"
#include "launcher/launcherdatabase.h"
#include "launcher/launchersettings.h"
#include "launcher/launchertexts.h"
#include "launcher/launchplan.h"
#include "shared/translationstore.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class Clock;

// The launcher without its window: the program folder, its connection to the main database,
// the settings and the command line, what they decide (the countdown length, an end at once,
// the opacity), the countdown itself and the texts. When the countdown asks for the recorder,
// the folder's "Calvetra" is started as a process of its own.
class LauncherEngine : public QObject
{
    Q_OBJECT

public:
    // `programFolder`: the folder of the launcher's own file, ending with "/"; `arguments`:
    // the command line after the program's name.
    LauncherEngine(const Clock& clock, QString programFolder, QStringList arguments,
                   QObject* parent = nullptr);
    ~LauncherEngine() override;

    // The creation steps of the window, in order: the main database, the language and
    // launcher settings, the command line, the plan and the opacity. A failing step ends the
    // steps silently (with a warning); what was done stays done.
    void FormCreate();
    // The window is shown: its texts are looked up, the count begins, and the database
    // connection ends (everything has been read by then).
    void FormShow();
    // The window closed: the database connection ends (when it is still open).
    void FormClose();

    const QString& programFolder() const { return m_programFolder; }
    QString dataFolder() const { return m_programFolder + QStringLiteral("Data/"); }
    const LauncherCommandLine& commandLine() const { return m_commandLine; }
    const LauncherSettings& settings() const { return m_settings; }
    const LaunchPlan& plan() const { return m_plan; }
    bool databaseOpen() const { return m_database && m_database->isOpen(); }
    int opacity() const { return m_opacity; }
    LauncherCountdown& countdown() { return m_countdown; }
    const LauncherCountdown& countdown() const { return m_countdown; }
    // The design texts until the window is shown, then those of the translation table.
    const LauncherTexts& texts() const { return m_texts; }
    const TranslationStore& translations() const { return m_translations; }

    // The message of a program folder that cannot be written, in the current language (in
    // English when the table has no text for it), naming the folder and the system's answer;
    // reversed as a whole when "Force right to left" is on.
    QString folderNotWritableMessage(const QString& reason) const;

private:
    void startRecorderNow();

    QString m_programFolder;
    QStringList m_arguments;
    LauncherCommandLine m_commandLine;
    LauncherSettings m_settings;
    LaunchPlan m_plan;
    int m_opacity = 255;
    std::unique_ptr<LauncherDatabase> m_database;
    LauncherCountdown m_countdown;
    TranslationStore m_translations;
    LauncherTexts m_texts = LauncherTexts::designTexts();
};
