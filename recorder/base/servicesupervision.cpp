#include "recorder/base/servicesupervision.h"

#include "recorder/base/launcherstart.h"

namespace ServiceSupervision {

bool underSystemd()
{
    return qEnvironmentVariable(kVariable) == kSystemd;
}

QString wayBack(const QString& programFolder)
{
    if (underSystemd())
        return QStringLiteral("the systemd user unit %1").arg(kUnitName);
    return LauncherStart::programPath(programFolder);
}

QString whyNoWayBack(const QString& programFolder)
{
    if (underSystemd())
        return {};
    return LauncherStart::whyNotStartable(programFolder);
}

} // namespace ServiceSupervision
