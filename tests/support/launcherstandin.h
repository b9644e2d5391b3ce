#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>

// A stand-in for the launcher `Start` in a temporary program folder: a shell script that
// appends its command line to "Start.calls" in that folder, one line per start, and, when
// asked, starts the folder's recorder again after `restartAfterSeconds`, as the launcher's
// countdown would.
namespace LauncherStandIn {

inline QString callsFile(const QString& folder)
{
    return folder + QStringLiteral("Start.calls");
}

inline bool install(const QString& folder, int restartAfterSeconds = -1)
{
    QString script = QStringLiteral("#!/bin/sh\n"
                                    "here=\"$(dirname \"$0\")\"\n"
                                    "echo \"$*\" >> \"$here/Start.calls\"\n");
    if (restartAfterSeconds >= 0) {
        // The recorder it starts writes its process id to "Calvetra.pid" (the subshell's id,
        // which exec keeps) and its error output to "Calvetra.restarted.log".
        script +=
            QStringLiteral("(sleep %1; exec \"$here/Calvetra\" >>\"$here/Calvetra.restarted.log\" "
                           "2>&1) </dev/null >/dev/null 2>&1 &\n"
                           "echo $! > \"$here/Calvetra.pid\"\n")
                .arg(restartAfterSeconds);
    }
    QFile file(folder + QStringLiteral("Start"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(script.toUtf8());
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The command lines the stand-in was started with so far.
inline QStringList calls(const QString& folder)
{
    QFile file(callsFile(folder));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Waits until the stand-in has been started `count` times; the calls so far.
inline QStringList waitForCalls(const QString& folder, int count, int timeoutMs = 5000)
{
    // A timeout shows in the calls returned.
    static_cast<void>(QTest::qWaitFor([&] { return calls(folder).size() >= count; }, timeoutMs));
    return calls(folder);
}

} // namespace LauncherStandIn
