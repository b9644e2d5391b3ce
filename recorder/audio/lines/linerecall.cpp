#include "recorder/audio/lines/linerecall.h"

#include <algorithm>

QByteArray recallTail(const std::vector<QByteArrayView>& pieces, qint64 maxBytes)
{
    qint64 total = 0;
    for (const QByteArrayView piece : pieces)
        total += piece.size();
    const qint64 size = std::clamp<qint64>(total, 0, std::max<qint64>(maxBytes, 0));
    QByteArray tail;
    tail.reserve(size);
    // Bytes of the stream to skip before the tail begins.
    qint64 skip = total - size;
    for (const QByteArrayView piece : pieces) {
        if (skip >= piece.size()) {
            skip -= piece.size();
            continue;
        }
        tail.append(piece.sliced(skip));
        skip = 0;
    }
    return tail;
}
