#include "launcher/launchercommandline.h"

#include <algorithm>

LauncherCommandLine LauncherCommandLine::parse(const QStringList& arguments)
{
    LauncherCommandLine line;
    if (arguments.isEmpty() || arguments.front() != u"RESTART")
        return line;
    line.restartRequested = true;
    if (arguments.size() < 2)
        return line;
    bool ok = false;
    // A number too large for an int is no whole number here either: it gives the default.
    int seconds = arguments.at(1).toInt(&ok);
    if (!ok)
        seconds = kDefaultDelaySeconds;
    line.restartDelaySeconds = std::clamp(seconds, kMinimumDelaySeconds, kMaximumDelaySeconds);
    return line;
}
