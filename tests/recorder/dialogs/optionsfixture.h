#pragma once

#include "recorder/base/runningconfig.h"
#include "recorder/browser/calllistdisplay.h"
#include "recorder/dialogs/optionseditor.h"
#include "recorder/dialogs/othersettings.h"
#include "tests/support/settingsfixture.h"

#include <QStringList>

// A real main database, the running configuration and call list display as the start-up
// leaves them, the options and other settings over them, and an autostart folder inside the
// temporary program folder.
class OptionsFixture : public SettingsFixture
{
protected:
    // The running values after a start-up that read the settings stored so far, and the
    // options' devices.
    void startUp(const QStringList& devices = {QStringLiteral("line1"), QStringLiteral("line2")})
    {
        config = RunningConfig();
        display = CallListDisplay();
        loadSearchWindows(config, s);
        loadMonitorSettings(config, s);
        loadOptions(config, s);
        loadCallListDisplay(display, s);
        display.coloursDisplay = config.colorsDisplay;
        options.StartApp(devices);
    }

    QString autostartFolder() const { return folder.path() + QStringLiteral("autostart/"); }
    QString autostartFile() const
    {
        return autostartFolder() + QStringLiteral("Start Calvetra.desktop");
    }

    RunningConfig config;
    CallListDisplay display;
    OptionsEditor options{OptionsContext{s, config, display, folder.path(), autostartFolder()}};
    OtherSettingsEditor other{s, config};
};
