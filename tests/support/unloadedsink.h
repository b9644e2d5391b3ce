#pragma once

#include "tests/support/programrun.h"

#include <QString>
#include <QStringList>

// A null sink of the private sound server of tools/test-audio.sh taken away for a while: as
// a card that is unplugged, its ALSA device still has its hint but no longer opens. load()
// (or the destructor) puts it back with the arguments it had, and the rig's listener on it
// again, so that the sink renders in small blocks for the tests after this one.
class UnloadedSink
{
public:
    static ProgramRun pactl(const QStringList& args)
    {
        return runProgram(QStringLiteral("pactl"), args);
    }

    // Unloads the module of the sink named `sink`; false (and nothing changed) without one.
    bool unload(const QString& sink)
    {
        const QStringList modules =
            QString::fromUtf8(
                pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")})
                    .out)
                .split(u'\n');
        for (const QString& m : modules) {
            if (!m.contains(QStringLiteral("sink_name=") + sink + u' '))
                continue;
            if (pactl({QStringLiteral("unload-module"), m.section(u'\t', 0, 0)}).exitCode != 0)
                return false;
            m_arguments = m.section(u'\t', 2, 2).split(u' ', Qt::SkipEmptyParts);
            return true;
        }
        return false;
    }
    bool load()
    {
        if (m_arguments.isEmpty())
            return true;
        const bool loaded =
            pactl(QStringList{QStringLiteral("load-module"), QStringLiteral("module-null-sink")} +
                  m_arguments)
                .exitCode == 0;
        m_arguments.clear();
        runProgram(QStringLiteral("bash"),
                   {QStringLiteral(CALVETRA_SOURCE_DIR "/tools/test-audio.sh"),
                    QStringLiteral("start"), qEnvironmentVariable("CALVETRA_TEST_AUDIO")});
        return loaded;
    }
    ~UnloadedSink() { load(); }

private:
    QStringList m_arguments;
};
