#include "recorder/base/launcherstart.h"

#include <QFileInfo>
#include <QProcess>

namespace LauncherStart {

QString programPath(const QString& programFolder)
{
    return programFolder + kProgramName;
}

QStringList restartArguments(std::optional<int> delaySeconds)
{
    QStringList arguments{kRestartArgument};
    if (delaySeconds)
        arguments << QString::number(*delaySeconds);
    return arguments;
}

QString whyNotStartable(const QString& programFolder)
{
    const QString path = programPath(programFolder);
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("%1 does not exist").arg(path);
    if (!info.isFile())
        return QStringLiteral("%1 is not a file").arg(path);
    if (!info.isExecutable())
        return QStringLiteral("%1 is not executable").arg(path);
    return {};
}

bool start(const QString& programFolder, const QStringList& arguments, QString* error)
{
    const QString reason = whyNotStartable(programFolder);
    if (!reason.isEmpty()) {
        if (error)
            *error = reason;
        return false;
    }
    QProcess launcher;
    launcher.setProgram(programPath(programFolder));
    launcher.setArguments(arguments);
    // Nothing of the ending recorder may hold the launcher back: no input to wait for.
    launcher.setStandardInputFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (launcher.startDetached(&pid))
        return true;
    if (error)
        *error = launcher.errorString();
    return false;
}

} // namespace LauncherStart
