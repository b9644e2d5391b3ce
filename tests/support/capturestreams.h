#pragma once

#include "tests/support/programrun.h"

#include <QString>
#include <QStringList>

// The capture streams that process `pid` has open on the private sound server of
// tools/test-audio.sh. The rig's own listeners keep a stream on every line's monitor, so a
// test that waits for a recorder's lines counts that recorder's streams alone.
inline int captureStreamsOf(qint64 pid)
{
    const ProgramRun run = runProgram(QStringLiteral("pactl"),
                                      {QStringLiteral("list"), QStringLiteral("source-outputs")});
    const QByteArray mark = "application.process.id = \"" + QByteArray::number(pid) + '"';
    return int(run.out.count(mark));
}
