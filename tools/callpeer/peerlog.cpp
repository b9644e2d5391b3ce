#include "tools/callpeer/peerlog.h"

#include <cstdio>

namespace {

void printLine(std::FILE* stream, const QByteArray& line)
{
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

} // namespace

void printState(const QByteArray& line)
{
    printLine(stdout, line);
}

void printError(const QByteArray& line)
{
    printLine(stderr, line);
}
