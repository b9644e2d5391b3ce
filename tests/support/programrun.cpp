#include "tests/support/programrun.h"

#include <QProcess>

ProgramRun runProgram(const QString& program, const QStringList& args, const QByteArray& input,
                      int timeoutMs, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    ProgramRun run;
    if (!p.waitForStarted(10000))
        return run;
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs))
        p.kill();
    p.waitForFinished(5000);
    run.exitCode = p.exitCode();
    run.crashed = p.exitStatus() != QProcess::NormalExit;
    run.out = p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    return run;
}
