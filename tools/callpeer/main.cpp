// calvetra-callpeer: a stand-in for the call-accounting server, for tests and the demo.
#include "tools/callpeer/callpeer.h"
#include "tools/callpeer/peerlog.h"
#include "tools/callpeer/peeroptions.h"
#include "tools/callpeer/stdincommands.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <optional>
#include <utility>

namespace {

// The lines of a --file, without their line ends; nullopt (with the reason on standard
// error) when the file cannot be read or is larger than the peer takes.
std::optional<QList<QByteArray>> loadFileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        printError("error: cannot read " + path.toLocal8Bit() + ": " +
                   file.errorString().toLocal8Bit());
        return std::nullopt;
    }
    QList<QByteArray> lines;
    while (!file.atEnd()) {
        if (lines.size() >= PeerLimits::kMaxFileLines) {
            printError("error: " + path.toLocal8Bit() + " has more than " +
                       QByteArray::number(PeerLimits::kMaxFileLines) + " lines");
            return std::nullopt;
        }
        QByteArray line = file.readLine(PeerLimits::kMaxLineBytes + 2);
        if (line.endsWith('\n'))
            line.chop(1);
        else if (!file.atEnd()) {
            printError("error: " + path.toLocal8Bit() + " has a line longer than " +
                       QByteArray::number(PeerLimits::kMaxLineBytes) + " bytes");
            return std::nullopt;
        }
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(line);
    }
    if (lines.isEmpty()) {
        printError("error: " + path.toLocal8Bit() + " has no lines");
        return std::nullopt;
    }
    return lines;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const PeerOptionsResult parsed = parsePeerOptions(QCoreApplication::arguments());
    if (!parsed.helpText.isEmpty()) {
        std::fputs(parsed.helpText.toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (!parsed.error.isEmpty()) {
        printError("calvetra-callpeer: " + parsed.error.toLocal8Bit() +
                   " (--help shows the usage)");
        return 2;
    }
    const PeerOptions& options = parsed.options;

    QList<QByteArray> fileLines;
    if (options.mode == PeerMode::File) {
        auto loaded = loadFileLines(options.file);
        if (!loaded)
            return 1;
        fileLines = std::move(*loaded);
    }

    CallPeer peer(options, std::move(fileLines));
    StdinCommands commands;
    QObject::connect(&commands, &StdinCommands::lineReceived, &peer, &CallPeer::handleCommand);
    QObject::connect(&commands, &StdinCommands::endOfInput, &peer, &CallPeer::handleEndOfInput);
    QObject::connect(&peer, &CallPeer::finished, &app, &QCoreApplication::exit);
    if (!peer.start())
        return 1;
    return QCoreApplication::exec();
}
