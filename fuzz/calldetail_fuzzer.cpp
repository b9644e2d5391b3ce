// Feeds arbitrary bytes to the call-detail intake as the connection receives them: split into
// chunks, reassembled into lines, each line parsed. Nothing may crash, read out of bounds or
// hold more than one line's limit of bytes, and where the chunks end must not matter: the
// lines are the same as from the bytes received all at once (a character of several bytes
// cut between chunks stays whole).
#include "recorder/intake/calldetailline.h"
#include "recorder/intake/linereceiver.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QDateTime now(QDate(2024, 3, 14), QTime(12, 0, 0));
    LineReceiver receiver;
    QStringList lines;
    int dropped = 0;
    // The first byte chooses the chunk size, so that breaks fall inside and between chunks.
    const std::size_t chunk = size > 0 ? std::size_t(data[0] % 64) + 1 : 1;
    for (std::size_t at = size > 0 ? 1 : 0; at < size; at += chunk) {
        const auto piece = QByteArray(reinterpret_cast<const char*>(data + at),
                                      qsizetype(std::min(chunk, size - at)));
        const auto received = receiver.receive(piece);
        if (receiver.pendingBytes() > LineReceiver::kMaxLineBytes)
            std::abort();
        lines += received.lines;
        dropped += received.droppedLines;
        for (const QString& line : received.lines) {
            for (int field = 0; field <= 14; ++field)
                CallDetailLine::substr(field, line);
            if (const auto call = CallDetailLine::parse(line, now)) {
                if (!call->date.isValid() || !call->time.isValid() || call->duration.size() != 8)
                    std::abort();
            }
        }
    }
    if (size > 1) {
        LineReceiver whole;
        const auto received =
            whole.receive(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
        if (received.lines != lines || received.droppedLines != dropped ||
            whole.pendingBytes() != receiver.pendingBytes())
            std::abort();
    }
    return 0;
}
