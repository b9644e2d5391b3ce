// Storing recordings the way the queue pump does, in a program folder below the current
// folder (so on the disk a real installation uses, not a RAM-backed /tmp):
//   ingest_bench store [ROUNDS]   one 60-second recording (message file + 480 KB WAV) stored
//                                 per round: rows in "Records" and the day archive, the audio
//                                 in the attachment archive, both files deleted; against the
//                                 floor of one bare insert of the same blob, with the same
//                                 synchronisation, into an already open file
//   ingest_bench backlog [FILES]  a backlog of message files left in the drop folder, taken up
//                                 one per pump tick; prints the work per tick, and the time
//                                 until all are stored at the pump's 100 ms period
#include "recorder/archive/archiveschema.h"
#include "recorder/archive/databaseconnections.h"
#include "recorder/archive/handoffqueues.h"
#include "recorder/archive/queuepump.h"
#include "recorder/archive/recordingarchive.h"
#include "recorder/audio/lines/linefiles.h"
#include "recorder/audio/pcmformat.h"
#include "recorder/core/recorderengine.h"
#include "shared/clock.h"
#include "shared/database.h"
#include "shared/settingsstore.h"
#include "shared/waveimage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QByteArray kPassword = "benchmark password";

QByteArray sixtySecondWave()
{
    QByteArray wav = waveImageHeader(lineWaveFormat(), 480000) + QByteArray(480000, char(128));
    for (int i = 46; i < wav.size(); ++i)
        wav[i] = static_cast<char>(128 + (i * 37) % 90 - 45);
    return wav;
}

void prepareProgramFolder(const QString& folder)
{
    QDir().mkpath(folder + QStringLiteral("/Data"));
    QFile conf(folder + QStringLiteral("/Data/database.conf"));
    conf.open(QIODevice::WriteOnly);
    conf.write("DatabasePassword=" + kPassword + "\n");
    conf.close();
    Database db(QStringLiteral("CalvetraDatabase"),
                DatabaseKey::derive(QString::fromUtf8(kPassword)));
    db.open(folder + QStringLiteral("/Data/MainDatabase.dbe"), Database::OpenMode::CreateIfMissing);
    SettingsStore(db).Param_Exists(QStringLiteral("Language"));
    db.createTable(ArchiveSchema::kRecordsTable, ArchiveSchema::callRecord());
}

void handOff(const QString& drop, int n, const QByteArray& wav)
{
    const QString code = QStringLiteral("%1").arg(n, 25, 10, QChar(u'0'));
    const QString audio = LineFiles::audioFileName(1, code);
    QFile a(drop + audio);
    a.open(QIODevice::WriteOnly);
    a.write(wav);
    a.close();
    LineFiles::RecordingMessage m{QDate(2024, 3, 14),
                                  QTime(10, 0, 0).addSecs(n),
                                  QStringLiteral("001"),
                                  QStringLiteral("00:01:00"),
                                  0,
                                  audio,
                                  {}};
    QFile f(drop + LineFiles::messageFileName(1, code));
    f.open(QIODevice::WriteOnly);
    f.write(m.toBytes());
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1, QStringLiteral("store"));
    const int count =
        args.value(2, mode == u"store" ? QStringLiteral("30") : QStringLiteral("1000")).toInt();
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/ingest-bench-XXXXXX"));
    prepareProgramFolder(dir.path());
    SystemClock clock;
    RecorderEngine engine(clock, dir.path(), {});
    RecorderCore& core = engine.core();
    QString error;
    if (!engine.create(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    RecordingArchive& archive = engine.archive();
    const QString drop = core.folders().MessagesFolder;
    const QByteArray wav = sixtySecondWave();

    if (mode == u"store") {
        std::vector<double> store;
        std::vector<double> floor;
        Database bare(QStringLiteral("floor"), core.connections().main.key());
        bare.open(dir.path() + QStringLiteral("/floor.dbe"), Database::OpenMode::CreateIfMissing);
        bare.createTable(QStringLiteral("Msg"), ArchiveSchema::attachment());
        for (int i = 0; i < count; ++i) {
            handOff(drop, i, wav);
            engine.queues().queueRecording(
                LineFiles::messageFileName(1, QStringLiteral("%1").arg(i, 25, 10, QChar(u'0'))));
            QElapsedTimer t;
            t.start();
            archive.pump().TMVerificaTimer();
            store.push_back(double(t.nsecsElapsed()) / 1e6);

            t.restart();
            Transaction tx(bare);
            bare.exec(QStringLiteral("INSERT INTO Msg (C0, C1) VALUES (?, ?)"),
                      {QStringLiteral("%1").arg(i), wav});
            tx.commit();
            floor.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        const double s = median(store);
        const double f = median(floor);
        std::printf(
            "store rounds=%d median_ms=%.2f floor_median_ms=%.2f ratio=%.2f left_in_drop=%lld\n",
            count, s, f, s / f, static_cast<long long>(QDir(drop).entryList(QDir::Files).size()));
    } else {
        for (int i = 0; i < count; ++i)
            handOff(drop, i, wav);
        QElapsedTimer t;
        t.start();
        int ticks = 0;
        while (!QDir(drop).isEmpty(QDir::Files) && ticks < 3 * count) {
            archive.pump().TMVerificaTimer();
            ++ticks;
        }
        const double workMs = double(t.elapsed());
        std::printf("backlog files=%d ticks=%d work_s=%.1f work_per_file_ms=%.1f "
                    "until_stored_at_100ms_ticks_s=%.1f\n",
                    count, ticks, workMs / 1000, workMs / count,
                    (workMs + ticks * double(QueuePump::kBusyPeriodMs)) / 1000);
    }
    return 0;
}
