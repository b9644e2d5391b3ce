// From a kill -9 of the recorder to its line capturing again, with the recorder run as its
// systemd user unit runs it. Without a user systemd manager on the machine, the unit's
// Restart=on-failure is emulated: the benchmark is the supervisor, and starts the recorder again
// RestartSec (500 ms) after it died of a signal, with CALVETRA_SUPERVISOR=systemd set as the unit
// sets it. "Capturing" is the moment the private PulseAudio lists a capture stream of the new
// recorder's process on line 1.
//
//   crashrestart_bench [ROUNDS [PROGRAM_FOLDER]]   (in the environment of tools/test-audio.sh
//   start)
// PROGRAM_FOLDER: where Calvetra and calvetra-admin are taken from (the build's by default), for
// the figures of another build.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRestartSecMs = 500; // RestartSec= of calvetra.service
constexpr int kPollMs = 20;
constexpr int kGiveUpMs = 60000;

bool run(const QString& program, const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return false;
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    if (p.exitCode() != 0)
        std::fprintf(stderr, "%s %s: %s\n", qPrintable(program), qPrintable(args.join(u' ')),
                     p.readAllStandardError().constData());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Whether the sound server lists a capture stream of process `pid`.
bool capturing(qint64 pid)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("source-outputs")});
    p.waitForFinished(5000);
    return p.readAllStandardOutput().contains("application.process.id = \"" +
                                              QByteArray::number(pid) + '"');
}

// Milliseconds from `clock`'s start until `pid` captures; -1 when it never does.
qint64 untilCapturing(const QElapsedTimer& clock, qint64 pid)
{
    while (clock.elapsed() < kGiveUpMs) {
        if (capturing(pid))
            return clock.elapsed();
        QThread::msleep(kPollMs);
    }
    return -1;
}

void startRecorder(QProcess& recorder, const QString& folder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("CALVETRA_SUPERVISOR"), QStringLiteral("systemd"));
    recorder.setProcessEnvironment(env);
    recorder.setStandardOutputFile(QProcess::nullDevice());
    recorder.setStandardErrorFile(folder + QStringLiteral("recorder.log"), QIODevice::Append);
    recorder.start(folder + QStringLiteral("Calvetra"), {});
    recorder.waitForStarted(10000);
}

qint64 median(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 5;
    if (qEnvironmentVariableIsEmpty("CALVETRA_TEST_AUDIO")) {
        std::fprintf(stderr, "run in the environment of tools/test-audio.sh start\n");
        return 2;
    }
    const QString programs =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(CALVETRA_PROGRAM_DIR);
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/crashrestart-XXXXXX"));
    const QString folder = dir.path() + u'/';
    for (const char* program : {"Calvetra", "calvetra-admin"}) {
        if (!QFile::copy(programs + u'/' + QString::fromLatin1(program),
                         folder + QString::fromLatin1(program))) {
            std::fprintf(stderr, "cannot copy %s from %s\n", program, qPrintable(programs));
            return 2;
        }
    }
    QDir().mkpath(folder + QStringLiteral("Data"));
    QFile conf(folder + QStringLiteral("Data/database.conf"));
    if (!conf.open(QIODevice::WriteOnly) || conf.write("DatabasePassword=benchmark password\n") < 0)
        return 2;
    conf.close();
    const QString admin = folder + QStringLiteral("calvetra-admin");
    bool ready =
        run(admin, {QStringLiteral("init"), QStringLiteral("--password-file"), QStringLiteral("-")},
            "pw\n");
    for (const auto& [type, name, value] :
         {std::tuple{"string", "Device channel1", "line1"},
          std::tuple{"boolean", "Record channel1", "true"},
          std::tuple{"string", "ID Channel1", "101"}, std::tuple{"integer", "Type Channel1", "0"}})
        ready =
            ready && run(admin, QStringList{QStringLiteral("set"), QString::fromLatin1(type),
                                            QString::fromLatin1(name), QString::fromLatin1(value)});
    if (!ready)
        return 2;
    // A listener on the source, so that a new stream delivers at once (see the test rig).
    QProcess keepAlive;
    keepAlive.setStandardOutputFile(QProcess::nullDevice());
    keepAlive.start(QStringLiteral("parec"), {QStringLiteral("-d"), QStringLiteral("line1.monitor"),
                                              QStringLiteral("--latency-msec=50")});
    keepAlive.waitForStarted(5000);

    QProcess recorder;
    QElapsedTimer clock;
    clock.start();
    startRecorder(recorder, folder);
    const qint64 firstStart = untilCapturing(clock, recorder.processId());
    std::printf("first start to capturing: %lld ms\n", firstStart);

    std::vector<qint64> downtimes;
    std::vector<qint64> startups;
    for (int round = 1; round <= rounds && firstStart >= 0; ++round) {
        QThread::msleep(3000); // the recorder runs a while
        const qint64 killedPid = recorder.processId();
        clock.restart();
        ::kill(pid_t(killedPid), SIGKILL);
        recorder.waitForFinished(10000);
        // The unit sees the death by a signal (a failure) and starts again after RestartSec.
        QThread::msleep(kRestartSecMs);
        const qint64 restartedAt = clock.elapsed();
        startRecorder(recorder, folder);
        const qint64 captured = untilCapturing(clock, recorder.processId());
        if (captured < 0) {
            std::printf("round %d: the restarted recorder did not capture within %d s\n", round,
                        kGiveUpMs / 1000);
            break;
        }
        downtimes.push_back(captured);
        startups.push_back(captured - restartedAt);
        std::printf("round %d: kill -9 to capturing %lld ms (restart after %lld ms, start to "
                    "capturing %lld ms)\n",
                    round, captured, restartedAt, captured - restartedAt);
    }
    recorder.terminate();
    recorder.waitForFinished(30000);
    keepAlive.kill();
    keepAlive.waitForFinished(3000);
    if (downtimes.empty())
        return 1;
    std::printf("kill -9 to capturing: median %lld ms, max %lld ms over %zu rounds; start to "
                "capturing: median %lld ms\n",
                median(downtimes), *std::max_element(downtimes.begin(), downtimes.end()),
                downtimes.size(), median(startups));
    return 0;
}
