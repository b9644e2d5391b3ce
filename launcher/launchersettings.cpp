#include "launcher/launchersettings.h"

#include "shared/settingsstore.h"

LauncherSettings LauncherSettings::load(SettingsStore& s)
{
    LauncherSettings settings;
    const QString automaticOpen = QStringLiteral("Automatic open");
    const QString delayOpen = QStringLiteral("Delay open");
    const QString transparent = QStringLiteral("Transparent");
    settings.language = loadLanguageState(s);
    if (s.Param_Exists(automaticOpen))
        settings.automaticOpen = s.GetParam_Boolean(automaticOpen, true);
    if (s.Param_Exists(delayOpen)) {
        SettingRead outcome = SettingRead::Found;
        const int seconds = s.GetParam_Integer(delayOpen, 0, &outcome);
        // A read that failed after the name was found gives no countdown length; a row without
        // an integer reads as 0.
        if (outcome != SettingRead::Failed)
            settings.delayOpenSeconds = seconds;
    }
    if (s.Param_Exists(transparent))
        settings.transparent = s.GetParam_Integer(transparent, settings.transparent);
    return settings;
}
