// A burst of call-detail lines, as a call-accounting server resends them after an outage,
// with recordings waiting behind it, in a program folder below the current folder:
//   callburst_bench [LINES] [RECORDINGS]
// The queue pump drains the lines in batches within its tick budget, each batch committed
// once per connection (ticks called back to back, each followed by the 100 ms the timer would
// wait), against the same lines one per tick through the same call intake, each line
// committing its own writes. Prints the ticks, the work time, the drain time at the
// pump's pace, and the tick at which each waiting recording was stored.
#include "bench/benchprogramfolder.h"
#include "recorder/archive/archiveschema.h"
#include "recorder/archive/handoffqueues.h"
#include "recorder/archive/queuepump.h"
#include "recorder/archive/recordingarchive.h"
#include "recorder/audio/lines/linefiles.h"
#include "recorder/audio/pcmformat.h"
#include "recorder/core/recorderengine.h"
#include "recorder/intake/callintake.h"
#include "shared/clock.h"
#include "shared/database.h"
#include "shared/settingsstore.h"
#include "shared/waveimage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <memory>

namespace {

QString callLine(int i)
{
    return QStringLiteral("^C_SMDR|1@|2024-03-14|2@|%1|3@|%2|4@|0744111222|5@|40|6@||7@||8@||9@||"
                          "10@||11@|1|12@|T1|13@|")
        .arg(QTime(0, 0).addSecs(i * 8 % 86000).toString(QStringLiteral("HH:mm:ss")),
             QString::number(201 + i % 8));
}

struct Folder : BenchProgramFolder
{
    Folder() : BenchProgramFolder("callburst-bench") {}

    bool make()
    {
        if (!BenchProgramFolder::make())
            return false;
        RecorderCore& core = engine->core();
        for (int n = 0; n < 8; ++n)
            core.config().lines[static_cast<size_t>(n)] = {QString(), true,
                                                           QString::number(201 + n), 7};
        core.config().monitorRows = 200;
        return true;
    }

    // Recordings of a recorder line (never matched), handed off and queued.
    QStringList handOff(int count)
    {
        const QString drop = engine->core().folders().MessagesFolder;
        QStringList names;
        for (int i = 0; i < count; ++i) {
            const QString code = QString::number(1000 + i);
            const QString audio = LineFiles::audioFileName(1, code);
            QFile a(drop + audio);
            a.open(QIODevice::WriteOnly);
            a.write(waveImageHeader(lineWaveFormat(), 48000) + QByteArray(48000, '\x80'));
            a.close();
            LineFiles::RecordingMessage m{QDate(2024, 3, 14),
                                          QTime(12, 0).addSecs(i),
                                          QStringLiteral("001"),
                                          QStringLiteral("00:00:06"),
                                          0,
                                          audio,
                                          {}};
            QFile f(drop + LineFiles::messageFileName(1, code));
            f.open(QIODevice::WriteOnly);
            f.write(m.toBytes());
            f.close();
            names << LineFiles::messageFileName(1, code);
            engine->queues().queueRecording(names.last());
        }
        return names;
    }
};

QString storedAt(const std::vector<long>& ticks)
{
    QStringList t;
    for (long v : ticks)
        t << QString::number(v);
    return t.join(u',');
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int recordings = argc > 2 ? std::atoi(argv[2]) : 10;
    constexpr double kPeriodS = QueuePump::kBusyPeriodMs / 1000.0;

    {
        Folder f;
        if (!f.make())
            return 1;
        QStringList all;
        for (int i = 0; i < lines; ++i)
            all << callLine(i);
        f.engine->queues().queueCallLines(all);
        const QStringList names = f.handOff(recordings);
        const QString drop = f.engine->core().folders().MessagesFolder;
        QueuePump& pump = f.engine->archive().pump();
        std::vector<long> stored;
        long ticks = 0;
        QElapsedTimer t;
        t.start();
        while (!pump.pendingCallLines().isEmpty()) {
            pump.TMVerificaTimer();
            ++ticks;
            for (const QString& n : names) {
                if (!QFile::exists(drop + n) &&
                    static_cast<qsizetype>(stored.size()) < names.indexOf(n) + 1)
                    stored.push_back(ticks);
            }
        }
        const double workS = double(t.nsecsElapsed()) / 1e9;
        std::printf("batched lines=%d ticks=%ld lines_per_tick=%.1f work_s=%.1f "
                    "work_ms_per_line=%.2f drain_s=%.1f recordings_stored=%zu at_ticks=%s\n",
                    lines, ticks, double(lines) / double(ticks), workS, workS * 1000.0 / lines,
                    workS + ticks * kPeriodS, stored.size(), qPrintable(storedAt(stored)));
    }
    {
        Folder f;
        if (!f.make())
            return 1;
        f.handOff(recordings);
        CallIntake& intake = f.engine->intake();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < lines; ++i) {
            QString recordId;
            intake.adaugaapel(callLine(i), recordId);
        }
        const double workS = double(t.nsecsElapsed()) / 1e9;
        std::printf("one_per_tick lines=%d ticks=%d work_s=%.1f work_ms_per_line=%.2f "
                    "drain_s=%.1f first_recording_at_tick=%d\n",
                    lines, lines, workS, workS * 1000.0 / lines, workS + lines * kPeriodS,
                    lines + 1);
    }
    return 0;
}
