#include "tests/support/recorderprocess.h"

#include <QFile>

namespace RecorderProcess {

bool copyPrograms(const QString& folder, const QStringList& names)
{
    for (const QString& name : names) {
        if (!QFile::copy(QStringLiteral(CALVETRA_PROGRAM_DIR "/") + name, folder + name))
            return false;
    }
    return true;
}

bool start(QProcess& recorder, const QString& folder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    recorder.setProcessEnvironment(env);
    recorder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    recorder.start(folder + QStringLiteral("Calvetra"), {});
    return recorder.waitForStarted(10000);
}

} // namespace RecorderProcess
