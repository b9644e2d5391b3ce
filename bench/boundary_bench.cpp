// Samples lost or doubled where a continuous line ends one segment and begins the next, on a
// real line of the private PulseAudio of tools/test-audio.sh (its listeners make the sink
// render in 50 ms blocks, as a sound card does). A seeded random signal, loud throughout, is
// played into the sink; the line ("Înregistrator 5m", threshold 0, no spoken time) runs on a
// clock whose time of day goes 60 times faster than real time, so that a five-minute boundary
// comes every 5 s. Every segment the line closes, and the one still open at the end, is
// placed in what was played; the gap between the end of one and the start of the next is
// what the boundary lost (negative: doubled).
//   boundary_bench SECONDS [LINE]
#include "recorder/archive/recordids.h"
#include "recorder/audio/device/alsadevicelist.h"
#include "recorder/audio/device/audiorecorder.h"
#include "recorder/audio/lines/linefiles.h"
#include "recorder/audio/lines/linerecorder.h"
#include "recorder/audio/linetemplate.h"
#include "recorder/audio/wavecollection.h"
#include "recorder/base/runningconfig.h"
#include "shared/clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Wall time 60 times faster than real time; monotonic time as it is.
class FastDayClock final : public Clock
{
public:
    FastDayClock() : m_start(QDateTime::currentDateTime()) { m_elapsed.start(); }
    QDateTime now() const override { return m_start.addMSecs(m_elapsed.elapsed() * 60); }
    qint64 monotonicMs() const override { return m_elapsed.elapsed(); }

private:
    QDateTime m_start;
    QElapsedTimer m_elapsed;
};

// Where `samples` (a segment without its template) begins in `played`, or -1.
qsizetype placeIn(const QByteArray& played, const QByteArray& samples)
{
    qsizetype loud = 0;
    while (loud < samples.size() && samples[loud] == char(128))
        ++loud;
    if (samples.size() - loud < 64)
        return -1;
    const qsizetype at = played.indexOf(samples.mid(loud, 64));
    return at < 0 ? -1 : at - loud;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const int lineNumber = argc > 2 ? std::atoi(argv[2]) : 8;
    const QString device = QStringLiteral("line%1").arg(lineNumber);
    const auto deviceId = captureDeviceNames().indexOf(device);
    if (deviceId < 0) {
        std::fprintf(stderr, "no capture device %s: start tools/test-audio.sh first\n",
                     qPrintable(device));
        return 1;
    }

    FastDayClock clock;
    RunningConfig config;
    config.startRecordingLevel = 0;
    config.addRecordingTime = false;
    LineOptions& options = config.lines[static_cast<size_t>(lineNumber - 1)];
    options.active = true;
    options.type = 1;
    RecordIdGenerator ids(clock);
    ids.seed();
    TWaveStorage silentTemplate;
    silentTemplate.Wave().setImage(lineTemplateImage());
    TWaveCollection prompts;
    QTemporaryDir dir;
    const QString drop = dir.path() + QStringLiteral("/Messages/");
    const LineContext context{clock, config,         ids,    dir.path() + QStringLiteral("/Temp/"),
                              drop,  silentTemplate, prompts};
    QDir().mkpath(drop);
    LineRecorder line(lineNumber, context);
    QStringList handedOff;
    QObject::connect(&line, &LineRecorder::recordingHandedOff,
                     [&](const QString& name) { handedOff << name; });
    line.start({}, {}, false, false, static_cast<int>(deviceId));

    QByteArray played(qsizetype(seconds + 4) * 8000, Qt::Uninitialized);
    QRandomGenerator random(7);
    for (char& s : played)
        s = char(140 + random.bounded(116));
    TWave wave;
    wave.BeginRewritePCM(TPCMFormat::Mono8Bit8000Hz);
    wave.Write(played.constData(), played.size());
    wave.EndRewrite();
    const QString file = dir.path() + QStringLiteral("/played.wav");
    wave.SaveToFile(file);
    QProcess player;
    QTimer::singleShot(1000, &app, [&] {
        player.start(QStringLiteral("paplay"), {QStringLiteral("-d"), device, file});
    });
    QTimer::singleShot((seconds + 1) * 1000, &app, &QCoreApplication::quit);
    app.exec();
    line.flush();
    player.kill();
    player.waitForFinished();

    std::vector<QByteArray> segments;
    for (const QString& name : handedOff) {
        QFile message(drop + name);
        if (!message.open(QIODevice::ReadOnly))
            continue;
        const auto parsed = LineFiles::RecordingMessage::parse(message.readAll());
        TWave audio;
        if (parsed)
            audio.LoadFromFile(drop + parsed->audioFile);
        segments.push_back(audio.samples().toByteArray().mid(2));
    }
    segments.push_back(line.WaveStorage().Wave().samples().toByteArray().mid(2));

    int boundaries = 0;
    qint64 missing = 0;
    qint64 worst = 0;
    int unplaced = 0;
    qsizetype previousEnd = -1;
    for (const QByteArray& segment : segments) {
        const qsizetype start = placeIn(played, segment);
        if (start < 0) {
            ++unplaced;
            continue;
        }
        // The first segment begins before the signal; the last may run past its end.
        if (previousEnd >= 0 && start > 0 && previousEnd < played.size()) {
            ++boundaries;
            const qint64 gap = start - previousEnd;
            missing += gap;
            worst = std::max<qint64>(worst, std::abs(gap));
            std::printf("boundary at %.3f s: %lld samples missing\n", double(previousEnd) / 8000,
                        static_cast<long long>(gap));
        }
        previousEnd = start + segment.size();
    }
    std::printf("boundaries=%d missing_per_boundary=%.1f worst=%lld unplaced_segments=%d\n",
                boundaries, boundaries > 0 ? double(missing) / boundaries : 0.0,
                static_cast<long long>(worst), unplaced);
    return boundaries > 0 ? 0 : 1;
}
