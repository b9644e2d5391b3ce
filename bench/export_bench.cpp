// Exporting the call list's recordings, against copying the same bytes with cp, in a program
// folder below the current folder (so on the disk a real installation uses, not a RAM-backed
// /tmp):
//   export_bench [RECORDINGS] [ROUNDS] [WORKERS]
// RECORDINGS (1000 by default) recordings of 60 s (8000 Hz 8-bit mono: a 46-byte header and
// 480 000 bytes of audio) are handed off as a line does and stored by the recorder's own
// ingestion into the day archives of ten days ("Monitor rows" as large, so that "Records" keeps
// them all and the monitor view lists them); the program folder is kept in
// export-bench-RECORDINGS/ and used again by the next run. Each round exports the monitor view
// (every row) into an empty folder with RecordingExport, driven by its own timer as in the
// window, and then copies files of the same sizes and bytes with one `cp` into another empty
// folder. Both read warm caches; the export also writes each file durably (flushed to disk
// before it is renamed into place), checks each recording against its SHA-256 as it reads it
// and writes the folder's SHA256SUMS, cp does not. WORKERS is the number of threads reading
// ahead (by default as many as the export takes on this machine; 0 reads each row as it is
// written). Each round also reads every recording once with one AttachmentReader on this
// thread, writing nothing: the floor of decryption on one core. Prints the medians and their
// ratio.
#include "recorder/archive/archiveschema.h"
#include "recorder/archive/attachmentreadahead.h"
#include "recorder/archive/attachmentreader.h"
#include "recorder/archive/databaseconnections.h"
#include "recorder/archive/recordingarchive.h"
#include "recorder/archive/recordingingestion.h"
#include "recorder/audio/lines/linefiles.h"
#include "recorder/audio/pcmformat.h"
#include "recorder/browser/calllistmodel.h"
#include "recorder/browser/recordingexport.h"
#include "recorder/core/recorderengine.h"
#include "shared/clock.h"
#include "shared/database.h"
#include "shared/settingsstore.h"
#include "shared/waveimage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QByteArray kPassword = "benchmark password";
constexpr int kDays = 10;

// A 60-second line wave; `n` shifts its samples so that no two recordings are equal.
QByteArray sixtySecondWave(int n)
{
    QByteArray wav = waveImageHeader(lineWaveFormat(), 480000) + QByteArray(480000, char(128));
    for (int i = 46; i < wav.size(); ++i)
        wav[i] = static_cast<char>(128 + (i * 37 + n) % 90 - 45);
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

// Hands off recording `n` of line 1 as the line does and stores it with the ingestion.
bool store(RecorderEngine& engine, int n)
{
    const QString drop = engine.core().folders().MessagesFolder;
    const QString code = QStringLiteral("%1").arg(n, 25, 10, QChar(u'0'));
    const QString audio = LineFiles::audioFileName(1, code);
    QFile a(drop + audio);
    if (!a.open(QIODevice::WriteOnly))
        return false;
    a.write(sixtySecondWave(n));
    a.close();
    // A recording every 70 s of each day, the days in turn.
    LineFiles::RecordingMessage m{QDate(2024, 3, 1).addDays(n % kDays),
                                  QTime(0, 0, 0).addSecs((n / kDays) * 70 % 86400),
                                  QStringLiteral("001"),
                                  QStringLiteral("00:01:00"),
                                  0,
                                  audio,
                                  {}};
    const QString message = LineFiles::messageFileName(1, code);
    QFile f(drop + message);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(m.toBytes());
    f.close();
    const bool stored =
        engine.archive().ingestion().Adaugamesaj(message) == RecordingIngestion::Outcome::Stored;
    QFile::remove(drop + message);
    return stored;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The WAV files of the folder (the export also writes its SHA256SUMS there).
qint64 folderBytes(const QString& folder, int* files)
{
    qint64 bytes = 0;
    const QFileInfoList entries =
        QDir(folder).entryInfoList({QStringLiteral("*.wav")}, QDir::Files);
    for (const QFileInfo& entry : entries)
        bytes += entry.size();
    *files = int(entries.size());
    return bytes;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = std::max(1, args.value(1, QStringLiteral("1000")).toInt());
    const int rounds = std::max(1, args.value(2, QStringLiteral("3")).toInt());
    const int workers =
        args.size() > 3 ? std::max(0, args.at(3).toInt()) : AttachmentReadAhead::defaultWorkers();
    const QString dir =
        QDir::currentPath() + QStringLiteral("/export-bench-") + QString::number(count);
    const QString ready = dir + QStringLiteral("/stored");
    const bool cached = QFile::exists(ready);
    if (!cached) {
        QDir(dir).removeRecursively();
        prepareProgramFolder(dir);
    }

    SystemClock clock;
    RecorderEngine engine(clock, dir, {});
    QString error;
    if (!engine.create(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // The live table keeps every row, so the monitor view lists them all.
    engine.core().config().monitorRows = count;
    if (!cached) {
        QElapsedTimer t;
        t.start();
        for (int n = 0; n < count; ++n) {
            if (!store(engine, n)) {
                std::fprintf(stderr, "recording %d not stored\n", n);
                return 1;
            }
        }
        std::printf("stored recordings=%d days=%d s=%.1f\n", count, kDays, t.elapsed() / 1000.0);
        QFile(ready).open(QIODevice::WriteOnly);
    }

    CallListModel& list = engine.callList();
    if (!list.openMonitor(QString())) {
        std::fprintf(stderr, "the call list does not open\n");
        return 1;
    }
    CallListExportRows rows(list);
    if (rows.rowCount() != count) {
        std::fprintf(stderr, "%d rows in the list, %d expected\n", rows.rowCount(), count);
        return 1;
    }

    // The baseline's source: files of the same sizes and bytes, written once.
    const QString source = dir + QStringLiteral("/cp-source/");
    if (QDir(source).entryList(QDir::Files).size() != count) {
        QDir(source).removeRecursively();
        QDir().mkpath(source);
        for (int n = 0; n < count; ++n) {
            QFile f(source + QString::number(n) + QStringLiteral(".wav"));
            f.open(QIODevice::WriteOnly);
            f.write(sixtySecondWave(n));
        }
    }
    QStringList sourceFiles;
    for (const QString& name : QDir(source).entryList(QDir::Files))
        sourceFiles << source + name;

    RecordingExport exporter(engine.archive().attachments(), engine.core().TextMesaje, nullptr,
                             workers);
    QObject::connect(&exporter, &RecordingExport::finished, &app, &QCoreApplication::quit);
    const QString target = dir + QStringLiteral("/export/");
    const QString copyTarget = dir + QStringLiteral("/cp-target/");
    const QString durableCopyTarget = dir + QStringLiteral("/cp-sync-target/");
    QStringList durableCopies;
    for (const QString& name : QDir(source).entryList(QDir::Files))
        durableCopies << durableCopyTarget + name;
    std::vector<double> exportMs;
    std::vector<double> copyMs;
    std::vector<double> durableCopyMs;
    std::vector<double> readMs;
    std::vector<double> readAheadMs;
    for (int round = 0; round < rounds; ++round) {
        for (const QString& folder : {target, copyTarget, durableCopyTarget}) {
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
        }
        QProcess::execute(QStringLiteral("sync"), {});

        QElapsedTimer t;
        t.start();
        exporter.start(rows, target);
        app.exec();
        exportMs.push_back(double(t.nsecsElapsed()) / 1e6);
        int files = 0;
        const qint64 bytes = folderBytes(target, &files);
        if (files != count || exporter.filesWritten() != count) {
            std::fprintf(stderr, "exported %d files (%lld bytes), %d expected\n", files,
                         static_cast<long long>(bytes), count);
            return 1;
        }
        QFile sums(target + QStringLiteral("/SHA256SUMS"));
        if (!sums.open(QIODevice::ReadOnly) || sums.readAll().count('\n') != count) {
            std::fprintf(stderr, "the export's SHA256SUMS does not list its %d files\n", count);
            return 1;
        }
        QProcess::execute(QStringLiteral("sync"), {});

        t.restart();
        if (QProcess::execute(QStringLiteral("cp"), sourceFiles + QStringList{copyTarget}) != 0) {
            std::fprintf(stderr, "cp failed\n");
            return 1;
        }
        copyMs.push_back(double(t.nsecsElapsed()) / 1e6);
        QProcess::execute(QStringLiteral("sync"), {});

        // The same copy made as durable as the export makes its files: each copy flushed to
        // disk (sync FILE... calls fsync on each).
        t.restart();
        if (QProcess::execute(QStringLiteral("cp"), sourceFiles + QStringList{durableCopyTarget}) !=
                0 ||
            QProcess::execute(QStringLiteral("sync"), durableCopies) != 0) {
            std::fprintf(stderr, "cp and sync failed\n");
            return 1;
        }
        durableCopyMs.push_back(double(t.nsecsElapsed()) / 1e6);

        t.restart();
        {
            AttachmentReader reader(ArchivePaths(engine.core().folders().RecordsFolder),
                                    engine.core().connections().log2.key(),
                                    QStringLiteral("BenchReader"), kDays);
            for (int row = 0; row < count; ++row) {
                const CallRecordRow r = rows.rowAt(row);
                if (!reader.read(r.c9, r.c12)) {
                    std::fprintf(stderr, "row %d not read\n", row);
                    return 1;
                }
            }
        }
        readMs.push_back(double(t.nsecsElapsed()) / 1e6);

        t.restart();
        if (workers > 0) {
            const auto ahead = engine.archive().attachments().readAhead(workers, 2 * workers);
            int taken = 0;
            for (int row = 0; row < count || taken < count;) {
                while (row < count && ahead->hasRoom()) {
                    const CallRecordRow r = rows.rowAt(row);
                    ahead->request(row++, r.c9, r.c12);
                }
                if (ahead->take(taken++).outcome != AttachmentRead::Outcome::Found) {
                    std::fprintf(stderr, "row %d not read ahead\n", taken - 1);
                    return 1;
                }
            }
        }
        readAheadMs.push_back(double(t.nsecsElapsed()) / 1e6);
        std::printf("round %d export_ms=%.0f cp_ms=%.0f cp_sync_ms=%.0f read_one_thread_ms=%.0f "
                    "read_workers_ms=%.0f\n",
                    round + 1, exportMs.back(), copyMs.back(), durableCopyMs.back(), readMs.back(),
                    readAheadMs.back());
    }
    const double e = median(exportMs);
    const double c = median(copyMs);
    const double d = median(durableCopyMs);
    std::printf("export recordings=%d bytes_each=%d rounds=%d workers=%d median_ms=%.0f "
                "cp_median_ms=%.0f cp_sync_median_ms=%.0f read_one_thread_median_ms=%.0f "
                "read_workers_median_ms=%.0f ratio=%.2f ratio_to_cp_sync=%.2f\n",
                count, 46 + 480000, rounds, workers, e, c, d, median(readMs), median(readAheadMs),
                e / c, e / d);
    return 0;
}
