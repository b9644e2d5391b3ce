// The journal of received call-detail lines under a burst, in a program folder below the
// current folder:
//   journal_bench [LINES]
// The lines arrive as the connection delivers them, 4096 bytes a read, and go the recorder's
// way: cut into lines, queued, journaled with their record ids and flushed to disk once per
// data event (fdatasync). Run twice: a data event of one read each, and of up to 16 reads
// (what the connection takes in one event while a burst waits in the socket). Against it, the
// bytes the journal ended with, written to a file of their own in reads of the same size with
// one fdatasync at the end: the floor of the disk.
#include "bench/benchprogramfolder.h"
#include "recorder/archive/handoffqueues.h"
#include "recorder/archive/queuepump.h"
#include "recorder/archive/recordingarchive.h"
#include "recorder/intake/linereceiver.h"
#include "shared/atomicfile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTime>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {

constexpr qsizetype kReadBytes = 4096;

QByteArray burst(int lines)
{
    QByteArray bytes;
    for (int i = 0; i < lines; ++i)
        bytes += QStringLiteral("^C_SMDR|1@|2024-03-14|2@|%1|3@|%2|4@|07%3|5@|40|6@||7@||8@||9@||"
                                "10@||11@|1|12@|T1|13@|\r\n")
                     .arg(QTime(0, 0).addSecs(i % 86400).toString(QStringLiteral("HH:mm:ss")),
                          QString::number(201 + i % 8))
                     .arg(i, 8, 10, QChar(u'0'))
                     .toUtf8();
    return bytes;
}

// Seconds to write `bytes` to a new file at `path` in reads' sizes, flushed once at the end.
double writeOnce(const QString& path, const QByteArray& bytes)
{
    QElapsedTimer t;
    t.start();
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    for (qsizetype at = 0; at < bytes.size(); at += kReadBytes)
        AtomicFile::writeAll(
            fd, QByteArrayView(bytes.constData() + at, std::min(kReadBytes, bytes.size() - at)));
    ::fdatasync(fd);
    ::close(fd);
    return double(t.nsecsElapsed()) / 1e9;
}

struct Run
{
    double seconds = 0;
    int events = 0;
    QByteArray written;
};

// The burst through a new program folder's engine, `readsPerEvent` reads journaled together.
std::optional<Run> journalBurst(const QByteArray& received, int lines, int readsPerEvent)
{
    BenchProgramFolder folder("journal-bench");
    if (!folder.make())
        return std::nullopt;
    HandOffQueues& queues = folder.engine->queues();
    const PendingCallLines& journal = folder.engine->archive().pump().pendingCallLines();
    LineReceiver receiver;
    Run run;
    QElapsedTimer t;
    t.start();
    const qsizetype eventBytes = kReadBytes * readsPerEvent;
    for (qsizetype at = 0; at < received.size(); at += eventBytes) {
        QStringList eventLines;
        for (qsizetype read = at; read < std::min(at + eventBytes, received.size());
             read += kReadBytes)
            eventLines += receiver.receive(received.mid(read, kReadBytes)).lines;
        queues.queueCallLines(callDetailLinesOf(eventLines));
        ++run.events;
    }
    run.seconds = double(t.nsecsElapsed()) / 1e9;
    if (journal.size() != lines) {
        std::fprintf(stderr, "journal_bench: %lld of %d lines journaled\n",
                     static_cast<long long>(journal.size()), lines);
        return std::nullopt;
    }
    QFile file(journal.path());
    file.open(QIODevice::ReadOnly);
    run.written = file.readAll();
    return run;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 100000;
    const QByteArray received = burst(lines);
    QByteArray written;
    for (const int readsPerEvent : {1, 16}) {
        const auto run = journalBurst(received, lines, readsPerEvent);
        if (!run)
            return 1;
        std::printf("journal, %2d reads per event: %d lines (%.1f MB received, %.1f MB "
                    "journaled) in %d flushes: %.2f s, %.0f lines/s\n",
                    readsPerEvent, lines, received.size() / 1e6, run->written.size() / 1e6,
                    run->events, run->seconds, lines / run->seconds);
        written = run->written;
    }
    BenchProgramFolder floorFolder("journal-bench");
    const double floorS = writeOnce(floorFolder.dir.path() + QStringLiteral("/floor"), written);
    std::printf("floor: the same %.1f MB written in 4096-byte writes with one fdatasync: %.2f s, "
                "%.0f lines/s\n",
                written.size() / 1e6, floorS, lines / floorS);
    return 0;
}
