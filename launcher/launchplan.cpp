#include "launcher/launchplan.h"

#include "launcher/launchercommandline.h"
#include "launcher/launchersettings.h"

#include <algorithm>

LaunchPlan LaunchPlan::decide(const LauncherCommandLine& line, const LauncherSettings& settings)
{
    LaunchPlan plan;
    if (line.restartDelaySeconds) {
        plan.countdownSeconds = *line.restartDelaySeconds;
        return plan;
    }
    if (!line.restartRequested && settings.automaticOpen && !*settings.automaticOpen)
        plan.endAtOnce = true;
    if (settings.delayOpenSeconds)
        plan.countdownSeconds = *settings.delayOpenSeconds;
    return plan;
}

int launcherOpacity(int transparentStep)
{
    const int step = std::clamp(transparentStep, 0, 10);
    // (10 − step) × 10.5 = twice that / 2; an odd double is a half, which goes to the even
    // neighbour.
    const int twice = (10 - step) * 21;
    int rounded = twice / 2;
    if (twice % 2 != 0 && rounded % 2 != 0)
        ++rounded;
    return rounded + 150;
}

int countdownPercent(int position, int maximum)
{
    if (maximum <= 0)
        return 100;
    const qint64 percent = qint64(std::max(position, 0)) * 100 / maximum;
    return int(std::min<qint64>(percent, 100));
}

QPoint launcherWindowPosition(int screenWidth, int workAreaHeight, QSize window)
{
    return {(screenWidth - 402) / 2, (workAreaHeight - window.height()) / 2};
}
