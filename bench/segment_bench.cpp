// Builds a continuous segment the way a line does: runs of five minutes, each preceded by its
// spoken start time, the work file saved after each run. Prints the wall time and the peak
// resident memory of the process, so that runs of 15, 30 and 60 minutes show how both grow.
//   segment_bench MINUTES [--rewrite] [--run-seconds N] [--no-save] [--no-spoken-time]
// --rewrite saves the whole work file after every run instead of appending to it, for
// comparison. --run-seconds sets the length of each run (300 by default): with 1, an hour is
// 3600 appends, which shows that an append costs the run and not the segment. --no-save
// leaves the work file out, so that only the appends in memory are timed; --no-spoken-time
// leaves out the prompts before each run, so that the segment holds only the runs.
#include "recorder/audio/lines/segmentappend.h"
#include "recorder/audio/lines/spokentime.h"
#include "recorder/audio/lines/workfile.h"
#include "recorder/audio/linetemplate.h"
#include "recorder/audio/wave.h"
#include "recorder/audio/wavecollection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr int kBytesPerSecond = 8000;

void loadPrompts(TWaveCollection& prompts)
{
    const QStringList names = {
        QStringLiteral("0"),   QStringLiteral("1"),   QStringLiteral("2"),   QStringLiteral("3"),
        QStringLiteral("4"),   QStringLiteral("5"),   QStringLiteral("6"),   QStringLiteral("7"),
        QStringLiteral("8"),   QStringLiteral("9"),   QStringLiteral("10"),  QStringLiteral("11"),
        QStringLiteral("12"),  QStringLiteral("13"),  QStringLiteral("14"),  QStringLiteral("15"),
        QStringLiteral("16"),  QStringLiteral("17"),  QStringLiteral("18"),  QStringLiteral("19"),
        QStringLiteral("20"),  QStringLiteral("30"),  QStringLiteral("40"),  QStringLiteral("50"),
        QStringLiteral("20x"), QStringLiteral("30x"), QStringLiteral("40x"), QStringLiteral("50x")};
    for (const QString& name : names) {
        TWaveItem& item = prompts.Waves().Add();
        item.SetName(name);
        item.Wave().LoadFromFile(QStringLiteral(CALVETRA_SOURCE_DIR "/data/prompts/0/") + name +
                                 QStringLiteral(".wav"));
    }
}

void makeRun(TWave& run, int seconds)
{
    // A tone-like signal, so that nothing compresses or shares pages.
    const qint64 bytes = qint64(seconds) * kBytesPerSecond;
    QByteArray samples(bytes, '\0');
    for (qint64 i = 0; i < bytes; ++i)
        samples[i] = static_cast<char>(128 + 60 * std::sin(double(i) * 0.07));
    run.BeginRewritePCM(TPCMFormat::Mono8Bit8000Hz);
    run.Write(samples.constData(), samples.size());
    run.EndRewrite();
}

long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int minutes = args.size() > 1 ? args[1].toInt() : 60;
    const bool rewrite = args.contains(QStringLiteral("--rewrite"));
    const bool save = !args.contains(QStringLiteral("--no-save"));
    const bool spokenTime = !args.contains(QStringLiteral("--no-spoken-time"));
    const qsizetype runArg = args.indexOf(QStringLiteral("--run-seconds"));
    const int runSeconds =
        runArg > 0 && runArg + 1 < args.size() ? std::max(1, args[runArg + 1].toInt()) : 300;
    const int runs = minutes * 60 / runSeconds;
    TWaveCollection prompts;
    loadPrompts(prompts);
    TWave run;
    makeRun(run, runSeconds);
    QTemporaryDir dir;
    WorkFile workFile(dir.filePath(QStringLiteral("Channel 1.wav")));

    TWave segment;
    segment.setImage(lineTemplateImage());
    const long rssBefore = peakRssKb();
    QElapsedTimer timer;
    timer.start();
    QTime start(10, 0, 0);
    for (int i = 0; i < runs; ++i) {
        if (spokenTime)
            AdaugaOra(segment, prompts,
                      start.addSecs(i * runSeconds).toString(QStringLiteral("HH:mm:ss")));
        appendToSegment(segment, run);
        if (!save)
            continue;
        if (rewrite)
            segment.SaveToFile(workFile.path());
        else
            workFile.save(segment);
    }
    const qint64 wallMs = timer.elapsed();
    std::printf("minutes=%d runs=%d run_s=%d spoken_time=%s mode=%s wall_ms=%lld "
                "segment_bytes=%lld peak_rss_mb=%.1f peak_rss_growth_mb=%.1f\n",
                minutes, runs, runSeconds, spokenTime ? "yes" : "no",
                !save ? "memory" : (rewrite ? "rewrite" : "append"), static_cast<long long>(wallMs),
                static_cast<long long>(segment.image().size()), double(peakRssKb()) / 1024.0,
                double(peakRssKb() - rssBefore) / 1024.0);
    return 0;
}
