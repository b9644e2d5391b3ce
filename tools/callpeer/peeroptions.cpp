#include "tools/callpeer/peeroptions.h"

#include <QCommandLineParser>
#include <cmath>
#include <stdexcept>

namespace {

const QString kDescription = QStringLiteral(
    "Call-accounting test peer: listens on a TCP port and sends call-detail lines to every\n"
    "connected client, each line ended with CR LF. The first line of standard output is\n"
    "\"listening ADDRESS:PORT\"; every line sent is echoed on standard error as \"sent: LINE\".\n"
    "\n"
    "Modes:\n"
    "  --file FILE   each client that connects gets the file's lines from the start\n"
    "  --generate    finished calls are made up at a given rate while a client is connected\n"
    "  (neither)     lines are sent only by the \"send\" command\n"
    "\n"
    "Commands on standard input, one a line:\n"
    "  close         close the listener and drop all clients\n"
    "  open          listen again on the same port\n"
    "  send LINE     send LINE as it is to every client now\n"
    "  quit          end\n"
    "\n"
    "Generated line: ^C_SMDR|1@|date|2@|time|3@|calling|4@|called|5@|seconds|6@||7@||8@||9@|"
    "|10@||11@|type|12@|trunk|13@|\n"
    "with type 1 outgoing, 2 incoming, 3 internal; date and time are the start of the call.");

class OptionError : public std::runtime_error
{
public:
    explicit OptionError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

int boundedInt(const QString& name, const QString& text, int min, int max)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok || value < min || value > max)
        throw OptionError(u"--" + name + u" must be a whole number from " + QString::number(min) +
                          u" to " + QString::number(max));
    return static_cast<int>(value);
}

// A list such as "101,102"; the entries become fields of the line, so they must not hold the
// field tags' characters or line ends.
QStringList nameList(const QString& name, const QString& text)
{
    const QStringList entries = text.split(u',', Qt::SkipEmptyParts);
    if (entries.isEmpty() || entries.size() > PeerLimits::kMaxListEntries)
        throw OptionError(u"--" + name + u" needs 1 to " +
                          QString::number(PeerLimits::kMaxListEntries) +
                          u" entries separated by commas");
    for (const QString& entry : entries) {
        const bool clean = !entry.contains(u'|') && !entry.contains(u'@') &&
                           !entry.contains(u'\r') && !entry.contains(u'\n');
        if (!clean || entry.size() > PeerLimits::kMaxNameLength)
            throw OptionError(u"--" + name + u": \"" + entry + u"\" is longer than " +
                              QString::number(PeerLimits::kMaxNameLength) +
                              u" characters or holds '|', '@' or a line end");
    }
    return entries;
}

QList<CallType> typeList(const QString& text)
{
    QList<CallType> types;
    for (const QString& entry : text.split(u',', Qt::SkipEmptyParts)) {
        if (entry == u"1")
            types.append(CallType::Outgoing);
        else if (entry == u"2")
            types.append(CallType::Incoming);
        else if (entry == u"3")
            types.append(CallType::Internal);
        else
            throw OptionError(QStringLiteral("--types takes 1 (outgoing), 2 (incoming) and "
                                             "3 (internal), separated by commas"));
        if (types.size() > PeerLimits::kMaxListEntries)
            throw OptionError(QStringLiteral("--types has too many entries"));
    }
    if (types.isEmpty())
        throw OptionError(QStringLiteral("--types needs at least one type"));
    return types;
}

void parseDurationRange(const QString& text, PeerOptions& options)
{
    const QStringList bounds = text.split(u'-');
    if (bounds.size() != 2)
        throw OptionError(QStringLiteral("--duration takes MIN-MAX in seconds, e.g. 5-120"));
    options.minDurationSeconds =
        boundedInt(QStringLiteral("duration"), bounds[0], 0, PeerLimits::kMaxDurationSeconds);
    options.maxDurationSeconds =
        boundedInt(QStringLiteral("duration"), bounds[1], 0, PeerLimits::kMaxDurationSeconds);
    if (options.minDurationSeconds > options.maxDurationSeconds)
        throw OptionError(QStringLiteral("--duration: MIN is greater than MAX"));
}

double callRate(const QString& text)
{
    bool ok = false;
    const double rate = text.toDouble(&ok);
    if (!ok || !std::isfinite(rate) || rate < PeerLimits::kMinCallsPerSecond ||
        rate > PeerLimits::kMaxCallsPerSecond)
        throw OptionError(u"--calls-per-second must be a number from " +
                          QString::number(PeerLimits::kMinCallsPerSecond) + u" to " +
                          QString::number(PeerLimits::kMaxCallsPerSecond));
    return rate;
}

QHostAddress listenAddress(const QString& text, bool anyAddress)
{
    QHostAddress address;
    if (!address.setAddress(text))
        throw OptionError(u"--listen: \"" + text + u"\" is not a numeric IPv4 or IPv6 address");
    if (!address.isLoopback() && !anyAddress)
        throw OptionError(u"--listen: " + text +
                          u" is not a loopback address (127.0.0.0/8 or ::1); add --any-address "
                          u"to listen on it anyway");
    return address;
}

} // namespace

PeerOptionsResult parsePeerOptions(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(kDescription);
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this text."));
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Address to listen on (default 127.0.0.1)."),
                                    QStringLiteral("ADDR"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption anyAddress(
        QStringLiteral("any-address"),
        QStringLiteral("Allow a --listen address outside 127.0.0.0/8 and ::1."));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Port, 0 for any free one (default 1352)."),
                                  QStringLiteral("N"), QStringLiteral("1352"));
    const QCommandLineOption file(QStringLiteral("file"),
                                  QStringLiteral("Send the lines of FILE to each client."),
                                  QStringLiteral("FILE"));
    const QCommandLineOption interval(
        QStringLiteral("interval-ms"),
        QStringLiteral("With --file: pause between lines (default 0, all at once)."),
        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption repeat(
        QStringLiteral("repeat"),
        QStringLiteral("With --file: start over at the end (needs --interval-ms of 1 or more)."));
    const QCommandLineOption generate(QStringLiteral("generate"),
                                      QStringLiteral("Make up finished calls."));
    const QCommandLineOption rate(
        QStringLiteral("calls-per-second"),
        QStringLiteral("With --generate: calls per second, 0.001 to 1000 (default 1)."),
        QStringLiteral("R"), QStringLiteral("1"));
    const QCommandLineOption extensions(
        QStringLiteral("extensions"),
        QStringLiteral("With --generate: extensions of the calls (default 101,102)."),
        QStringLiteral("LIST"), QStringLiteral("101,102"));
    const QCommandLineOption trunks(
        QStringLiteral("trunks"),
        QStringLiteral("With --generate: trunks of the calls (default T1,T2)."),
        QStringLiteral("LIST"), QStringLiteral("T1,T2"));
    const QCommandLineOption types(
        QStringLiteral("types"),
        QStringLiteral("With --generate: call types 1 outgoing, 2 incoming, 3 internal "
                       "(default 1,2,3)."),
        QStringLiteral("LIST"), QStringLiteral("1,2,3"));
    const QCommandLineOption order(
        QStringLiteral("order"),
        QStringLiteral("With --generate: take types, extensions and trunks in turn or at "
                       "random (default turn)."),
        QStringLiteral("turn|random"), QStringLiteral("turn"));
    const QCommandLineOption duration(
        QStringLiteral("duration"),
        QStringLiteral("With --generate: random call duration in seconds (default 5-120)."),
        QStringLiteral("MIN-MAX"), QStringLiteral("5-120"));
    const QCommandLineOption seed(
        QStringLiteral("seed"),
        QStringLiteral("With --generate: seed of the random choices, for repeatable runs."),
        QStringLiteral("N"));
    const QCommandLineOption count(
        QStringLiteral("count"),
        QStringLiteral("End after N call lines have been sent (1 to 1000000)."),
        QStringLiteral("N"));
    const QCommandLineOption closeAfter(
        QStringLiteral("close-after-ms"),
        QStringLiteral("Close the listener and drop the clients once, N ms after start."),
        QStringLiteral("N"));
    const QCommandLineOption reopenAfter(
        QStringLiteral("reopen-after-ms"),
        QStringLiteral("Listen again N ms after each close (scripted or by command)."),
        QStringLiteral("N"));
    const QCommandLineOption exitOnEof(QStringLiteral("exit-on-eof"),
                                       QStringLiteral("End when standard input closes."));
    parser.addOptions({help, listen, anyAddress, port, file, interval, repeat, generate, rate,
                       extensions, trunks, types, order, duration, seed, count, closeAfter,
                       reopenAfter, exitOnEof});

    PeerOptionsResult result;
    if (!parser.parse(arguments)) {
        result.error = parser.errorText();
        return result;
    }
    if (parser.isSet(help)) {
        result.helpText = parser.helpText();
        return result;
    }

    PeerOptions& options = result.options;
    try {
        if (!parser.positionalArguments().isEmpty())
            throw OptionError(u"unexpected argument \"" + parser.positionalArguments().first() +
                              u'"');
        options.listenAddress = listenAddress(parser.value(listen), parser.isSet(anyAddress));
        options.port =
            static_cast<quint16>(boundedInt(QStringLiteral("port"), parser.value(port), 0, 65535));

        if (parser.isSet(file) && parser.isSet(generate))
            throw OptionError(QStringLiteral("--file and --generate exclude each other"));
        if (parser.isSet(file)) {
            options.mode = PeerMode::File;
            options.file = parser.value(file);
        } else if (parser.isSet(generate)) {
            options.mode = PeerMode::Generate;
        }

        options.intervalMs = boundedInt(QStringLiteral("interval-ms"), parser.value(interval), 0,
                                        PeerLimits::kMaxIntervalMs);
        options.repeat = parser.isSet(repeat);
        if (options.repeat && options.intervalMs == 0)
            throw OptionError(QStringLiteral("--repeat needs --interval-ms of 1 or more"));

        options.callsPerSecond = callRate(parser.value(rate));
        options.extensions = nameList(QStringLiteral("extensions"), parser.value(extensions));
        options.trunks = nameList(QStringLiteral("trunks"), parser.value(trunks));
        options.types = typeList(parser.value(types));
        if (parser.value(order) == u"turn")
            options.order = PickOrder::InTurn;
        else if (parser.value(order) == u"random")
            options.order = PickOrder::Random;
        else
            throw OptionError(QStringLiteral("--order takes turn or random"));
        parseDurationRange(parser.value(duration), options);
        if (parser.isSet(seed)) {
            bool ok = false;
            const uint value = parser.value(seed).toUInt(&ok);
            if (!ok)
                throw OptionError(QStringLiteral("--seed must be a whole number from 0 to "
                                                 "4294967295"));
            options.seed = value;
        }

        if (parser.isSet(count))
            options.count =
                boundedInt(QStringLiteral("count"), parser.value(count), 1, PeerLimits::kMaxCount);
        if (parser.isSet(closeAfter))
            options.closeAfterMs =
                boundedInt(QStringLiteral("close-after-ms"), parser.value(closeAfter), 1,
                           PeerLimits::kMaxScriptDelayMs);
        if (parser.isSet(reopenAfter))
            options.reopenAfterMs =
                boundedInt(QStringLiteral("reopen-after-ms"), parser.value(reopenAfter), 1,
                           PeerLimits::kMaxScriptDelayMs);
        options.exitOnEof = parser.isSet(exitOnEof);
    } catch (const OptionError& error) {
        result.error = QString::fromStdString(error.what());
    }
    return result;
}
