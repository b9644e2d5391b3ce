// "Reascultă" from the key to the first samples at the audio output: the running recorder's
// engine with line 6 ("Interior" 106) recording the sink line6 of tools/test-audio.sh while a
// conversation plays into it; the operator of extension 106 recalls it ROUNDS times, each time
// from the call of the action's work to the first bytes the player's output device took
// (stamped in the playback thread), then stops. The recall plays into line8 (PULSE_SINK).
//   recall_bench [ROUNDS] [SECONDS_OF_CONVERSATION_BEFORE_THE_FIRST]
#include "bench/benchprogramfolder.h"
#include "recorder/audio/device/alsadevicelist.h"
#include "recorder/audio/device/alsaplaybackbackend.h"
#include "recorder/audio/device/audioplayer.h"
#include "recorder/audio/device/audiorecorder.h"
#include "recorder/audio/lines/audiolines.h"
#include "recorder/audio/wave.h"
#include "recorder/browser/playbackcontrol.h"
#include "recorder/core/instantrecall.h"
#include "recorder/dialogs/optionseditor.h"
#include "recorder/users/usersession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int kLine = 6;

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The ALSA output, noting when it first took samples.
class StampedPlayback final : public PlaybackBackend
{
public:
    explicit StampedPlayback(std::atomic<qint64>& firstWriteNs) : m_firstWriteNs(firstWriteNs) {}

    int open(const QString& deviceName, const WaveFormatRecord& format, qsizetype bufferBytes,
             int bufferCount) override
    {
        return m_alsa.open(deviceName, format, bufferBytes, bufferCount);
    }
    qint64 write(const char* data, qint64 count, int timeoutMs) override
    {
        const qint64 taken = m_alsa.write(data, count, timeoutMs);
        qint64 none = 0;
        if (taken > 0)
            m_firstWriteNs.compare_exchange_strong(none, nowNs());
        return taken;
    }
    qint64 pendingBytes() override { return m_alsa.pendingBytes(); }
    int pause(bool paused) override { return m_alsa.pause(paused); }
    int drop() override { return m_alsa.drop(); }
    void close() override { m_alsa.close(); }

private:
    AlsaPlaybackBackend m_alsa;
    std::atomic<qint64>& m_firstWriteNs;
};

template <typename Predicate> bool runUntil(Predicate done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return done();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int leadS = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    if (qEnvironmentVariableIsEmpty("CALVETRA_TEST_AUDIO")) {
        std::fprintf(stderr, "no test audio: start tools/test-audio.sh and export its variables\n");
        return 1;
    }
    qputenv("PULSE_SINK", "line8");
    BenchProgramFolder folder("recall_bench");
    folder.captureDevices = [] {
        return captureDeviceNames();
    };
    if (!folder.make())
        return 1;
    RecorderEngine& engine = *folder.engine;
    engine.core().IdleSeen = true;
    engine.core().TMStartTimer();
    const int device = captureDeviceNames().indexOf(QStringLiteral("line6"));
    if (device < 0) {
        std::fprintf(stderr, "no capture device line6\n");
        return 1;
    }
    OptionsEditor& options = engine.options();
    options.open();
    OptionsValues values = options.values();
    values.lines[kLine - 1] = {device, true, QStringLiteral("106"), 7, {}};
    options.setValues(values);
    options.Seteaza();
    TAudioRecorder& recorder = engine.lines().line(kLine).AudioRecorder();
    if (!runUntil([&] { return recorder.Active(); }, 10000)) {
        std::fprintf(stderr, "line 6 does not capture\n");
        return 1;
    }
    CurrentUser& user = engine.core().user();
    user.UserName = user.UserLogin = QStringLiteral("bench");
    user.UserRights = QStringLiteral("User");
    user.UserExtension = QStringLiteral("106");
    engine.session().Activare(false, false, true);

    // A conversation longer than the benchmark: random speech, above the start level.
    const int conversationS = leadS + rounds * 3 + 30;
    QRandomGenerator random(5);
    QByteArray speech(qsizetype(conversationS) * 8000, Qt::Uninitialized);
    for (char& sample : speech)
        sample = char(140 + random.bounded(116));
    const QString file = folder.dir.path() + QStringLiteral("/conversation.wav");
    {
        TWave wave;
        wave.BeginRewritePCM(TPCMFormat::Mono8Bit8000Hz);
        wave.Write(speech.constData(), speech.size());
        wave.EndRewrite();
        wave.SaveToFile(file);
    }
    QProcess player;
    player.start(QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("line6"), file});
    if (!player.waitForStarted()) {
        std::fprintf(stderr, "paplay does not start\n");
        return 1;
    }
    const LineRecorder& line = engine.lines().line(kLine);
    runUntil([&] { return line.recallSnapshot(3600000).conversationMs >= leadS * 1000; },
             (leadS + 20) * 1000);

    std::atomic<qint64> firstWriteNs{0};
    engine.player().SetBackendFactory(
        [&] { return std::make_unique<StampedPlayback>(firstWriteNs); });
    InstantRecall& recall = engine.recall();
    std::vector<double> toFirstSamples;
    std::vector<double> toReturn;
    qint64 playedMs = 0;
    for (int round = 0; round < rounds; ++round) {
        firstWriteNs = 0;
        const qint64 keyNs = nowNs();
        const InstantRecall::Outcome outcome = recall.Reasculta(kLine);
        const qint64 returnedNs = nowNs();
        if (outcome != InstantRecall::Outcome::Played ||
            !runUntil([&] { return firstWriteNs.load() != 0; }, 5000)) {
            std::fprintf(stderr, "round %d: the recall did not play\n", round + 1);
            return 1;
        }
        toFirstSamples.push_back(double(firstWriteNs.load() - keyNs) / 1e6);
        toReturn.push_back(double(returnedNs - keyNs) / 1e6);
        playedMs = recall.lastSnapshot().lengthMs();
        engine.playback().Stop();
        runUntil([&] { return engine.playback().state() == PlaybackControl::State::Idle; }, 5000);
        runUntil([] { return false; }, 2000);
    }
    player.kill();
    player.waitForFinished();
    std::sort(toFirstSamples.begin(), toFirstSamples.end());
    std::sort(toReturn.begin(), toReturn.end());
    std::printf("recall_bench: %d rounds, last recall %lld ms of the conversation\n", rounds,
                static_cast<long long>(playedMs));
    std::printf("  key to first samples at the output: median %.1f ms, max %.1f ms\n",
                toFirstSamples[toFirstSamples.size() / 2], toFirstSamples.back());
    std::printf("  key to the action's return (playing): median %.1f ms, max %.1f ms\n",
                toReturn[toReturn.size() / 2], toReturn.back());
    return 0;
}
