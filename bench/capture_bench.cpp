// Eight lines capturing through ALSA for a while, as the recorder runs them: eight line
// recorders on the capture devices line1 ... line8 (tools/test-audio.sh provides them), with
// threshold 0 so that no line stops, and every level event going through the line's level
// step. Prints the CPU time the process used.
//   capture_bench SECONDS
#include "recorder/archive/recordids.h"
#include "recorder/audio/device/alsadevicelist.h"
#include "recorder/audio/device/audiorecorder.h"
#include "recorder/audio/lines/linerecorder.h"
#include "recorder/audio/linetemplate.h"
#include "recorder/audio/wavecollection.h"
#include "recorder/base/runningconfig.h"
#include "shared/clock.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const QStringList devices = captureDeviceNames();

    SystemClock clock;
    RunningConfig config;
    config.startRecordingLevel = 0;
    RecordIdGenerator ids(clock);
    ids.seed();
    TWaveStorage silentTemplate;
    silentTemplate.Wave().setImage(lineTemplateImage());
    TWaveCollection prompts;
    QTemporaryDir dir;
    const LineContext context{clock,
                              config,
                              ids,
                              dir.path() + QStringLiteral("/Temp/"),
                              dir.path() + QStringLiteral("/Messages/"),
                              silentTemplate,
                              prompts};
    std::vector<std::unique_ptr<LineRecorder>> lines;
    for (int n = 1; n <= 8; ++n) {
        const auto id = devices.indexOf(QStringLiteral("line") + QString::number(n));
        if (id < 0) {
            std::fprintf(stderr, "no capture device line%d: start tools/test-audio.sh first\n", n);
            return 1;
        }
        config.lines[static_cast<size_t>(n - 1)].active = true;
        lines.push_back(std::make_unique<LineRecorder>(n, context));
        lines.back()->start({}, {}, false, false, static_cast<int>(id));
    }

    const double before = cpuSeconds();
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    const double used = cpuSeconds() - before;
    std::printf("lines=8 seconds=%d cpu_s=%.3f\n", seconds, used);
    return 0;
}
