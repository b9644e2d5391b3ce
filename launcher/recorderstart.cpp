#include "launcher/recorderstart.h"

#include <QProcess>

bool startRecorder(const QString& programFolder)
{
    const QString program = programFolder + QStringLiteral("Calvetra");
    QProcess recorder;
    recorder.setProgram(program);
    // The recorder reads nothing from the launcher's input; its output goes where the
    // launcher's goes (the desktop session's log).
    recorder.setStandardInputFile(QProcess::nullDevice());
    if (recorder.startDetached())
        return true;
    qWarning("starting the recorder: %s could not be started", qPrintable(program));
    return false;
}
