// The waveform of a 60-minute recording, from the start of its playback to the first paint of
// the position bar that shows its peaks, in a program folder below the current folder:
//   waveform_bench [ROUNDS] [MINUTES]
// ROUNDS (5 by default) recordings of MINUTES (60 by default; 8000 Hz 8-bit mono, 28.8 MB for
// an hour) are handed off as a line does and stored by the recorder's own ingestion. Each
// round plays another of them with the engine's PlaybackControl ("Redare", as a double-click
// on its row), through the engine's player on ALSA's default device (the private PulseAudio of
// tools/test-audio.sh; PULSE_SINK line8), with the engine's PositionBarModel and a
// PlaybackPositionBar of 1280 pixels on the offscreen platform. Printed per round and as
// medians:
//   extract + start  the "Redare" call: the audio taken out of its day archive, loaded, the
//                    device started (it returns when the recording plays)
//   peaks ready      from the "Redare" call to the peaks handed to the interface thread (they
//                    are computed on a worker thread from the moment the wave is loaded, so
//                    while the device starts)
//   play -> paint    from the playback's start to the end of the first paint of the bar with
//                    the peaks (goal: 100 ms)
//   call -> paint    from the "Redare" call to that paint
// A recording that was played before keeps its peaks; every round plays a new one.
#include "bench/benchprogramfolder.h"
#include "recorder/archive/databaseconnections.h"
#include "recorder/archive/recordingarchive.h"
#include "recorder/archive/recordingingestion.h"
#include "recorder/audio/device/audioplayer.h"
#include "recorder/audio/lines/linefiles.h"
#include "recorder/browser/playbackcontrol.h"
#include "recorder/browser/playbackpositionbar.h"
#include "recorder/browser/positionbarmodel.h"
#include "shared/database.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A line wave of `minutes`; `n` shifts its samples so that no two recordings are equal.
QByteArray lineWave(int minutes, int n)
{
    const qsizetype samples = qsizetype(minutes) * 60 * 8000;
    QByteArray wav(44, '\0');
    const auto put32 = [&wav](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            wav[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    const auto put16 = [&wav](int at, quint16 v) {
        wav[at] = char(v & 0xFF);
        wav[at + 1] = char(v >> 8);
    };
    wav.replace(0, 4, "RIFF");
    put32(4, quint32(36 + samples));
    wav.replace(8, 8, "WAVEfmt ");
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, 8000);
    put32(28, 8000);
    put16(32, 1);
    put16(34, 8);
    wav.replace(36, 4, "data");
    put32(40, quint32(samples));
    wav.resize(44 + samples);
    for (qsizetype i = 0; i < samples; ++i)
        wav[44 + i] = static_cast<char>(128 + (i * 37 + n) % 90 - 45);
    return wav;
}

// Hands recording `n` off as line 1 does and stores it; its recording id and line, or empty.
std::pair<QString, QString> store(RecorderEngine& engine, int minutes, int n)
{
    const QString drop = engine.core().folders().MessagesFolder;
    const QString code = QStringLiteral("%1").arg(n + 1, 25, 10, QChar(u'0'));
    const QString audio = LineFiles::audioFileName(1, code);
    QFile a(drop + audio);
    if (!a.open(QIODevice::WriteOnly))
        return {};
    a.write(lineWave(minutes, n));
    a.close();
    LineFiles::RecordingMessage m{QDate(2024, 3, 14),
                                  QTime(8, 0, 0).addSecs(n * 3700),
                                  QStringLiteral("001"),
                                  QStringLiteral("01:00:00"),
                                  0,
                                  audio,
                                  {}};
    const QString message = LineFiles::messageFileName(1, code);
    QFile f(drop + message);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(m.toBytes());
    f.close();
    if (engine.archive().ingestion().Adaugamesaj(message) != RecordingIngestion::Outcome::Stored)
        return {};
    const std::vector<QVariantList> rows = engine.core().connections().main.select(
        QStringLiteral("SELECT C9, C12 FROM \"Records\" ORDER BY CNP DESC LIMIT 1"));
    if (rows.empty())
        return {};
    return {rows.front().at(0).toString(), rows.front().at(1).toString()};
}

// Notes the first paint of the bar that draws the peaks.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(const PositionBarModel& model) : m_model(model) {}
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_model.waveform().ready() &&
            !m_model.waveform().peaks().empty())
            painted = true;
        return false;
    }

private:
    const PositionBarModel& m_model;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("PULSE_SINK"))
        qputenv("PULSE_SINK", "line8");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rounds = std::max(1, args.value(1, QStringLiteral("5")).toInt());
    const int minutes = std::max(1, args.value(2, QStringLiteral("60")).toInt());

    BenchProgramFolder folder("waveform-bench");
    if (!folder.make())
        return 1;
    RecorderEngine& engine = *folder.engine;
    std::vector<std::pair<QString, QString>> recordings;
    for (int n = 0; n < rounds; ++n) {
        recordings.push_back(store(engine, minutes, n));
        if (recordings.back().first.isEmpty()) {
            std::fprintf(stderr, "recording %d was not stored\n", n);
            return 1;
        }
    }
    PlaybackControl& control = engine.playback();
    control.Activare(true);
    PlaybackPositionBar bar(engine.positionBar());
    bar.resize(1280, PlaybackPositionBar::kHeightPx);
    PaintWatch watch(engine.positionBar());
    bar.installEventFilter(&watch);

    std::printf("waveform_bench: %d rounds, %d-minute recordings (%.1f MB each)\n", rounds, minutes,
                double(minutes) * 60 * 8000 / 1e6);
    std::vector<double> starts;
    std::vector<double> readies;
    std::vector<double> paints;
    std::vector<double> totals;
    QElapsedTimer timer;
    double readyMs = 0;
    QObject::connect(&engine.positionBar().waveform(), &PlaybackWaveform::peaksReady, &app,
                     [&] { readyMs = double(timer.nsecsElapsed()) / 1e6; });
    for (int round = 0; round < rounds; ++round) {
        watch.painted = false;
        readyMs = 0;
        timer.start();
        control.Redare(recordings[size_t(round)].first, recordings[size_t(round)].second);
        const double startMs = double(timer.nsecsElapsed()) / 1e6;
        if (control.state() != PlaybackControl::State::Playing) {
            std::fprintf(stderr, "round %d: nothing plays (is the test audio running?)\n", round);
            return 1;
        }
        bar.show();
        QElapsedTimer sincePlay;
        sincePlay.start();
        while (!watch.painted && sincePlay.elapsed() < 10000)
            app.processEvents(QEventLoop::AllEvents, 5);
        const double paintMs = double(sincePlay.nsecsElapsed()) / 1e6;
        if (!watch.painted) {
            std::fprintf(stderr, "round %d: no paint with peaks within 10 s\n", round);
            return 1;
        }
        const double totalMs = double(timer.nsecsElapsed()) / 1e6;
        starts.push_back(startMs);
        readies.push_back(readyMs);
        paints.push_back(paintMs);
        totals.push_back(totalMs);
        std::printf("  round %d: extract + start %6.1f ms, peaks ready %6.1f ms, play -> paint "
                    "%5.1f ms, call -> paint %6.1f ms\n",
                    round, startMs, readyMs, paintMs, totalMs);
        control.Stop();
        while (control.state() != PlaybackControl::State::Idle)
            app.processEvents(QEventLoop::AllEvents, 5);
        engine.player().WaitForStop();
        engine.positionBar().TMPositionBarTimer();
    }
    std::printf("median: extract + start %.1f ms, peaks ready %.1f ms, play -> paint %.1f ms "
                "(goal 100 ms, worst %.1f ms), call -> paint %.1f ms\n",
                median(starts), median(readies), median(paints),
                *std::max_element(paints.begin(), paints.end()), median(totals));
    return 0;
}
