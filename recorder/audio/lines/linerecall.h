#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

// Line format: 8000 one-byte samples per second.
inline constexpr qint64 kRecallBytesPerSecond = 8000;

// What the instant recall of a line plays: a copy of the last samples the line has captured of
// its conversation, in the line format. The copy is the recall's own, so that the line goes on
// appending to its run and its segment without either being shared or held.
struct RecallSnapshot
{
    enum class Source
    {
        Nothing, // nothing with sound was captured lately
        ConversationInProgress,
        LastRecording, // the line's last recording, closed within the span
    };

    Source source = Source::Nothing;
    // At most the span asked for, the newest sample last.
    QByteArray samples;
    // Milliseconds of all the conversation (or recording) the samples were taken from.
    qint64 conversationMs = 0;

    qint64 lengthMs() const { return samples.size() * 1000 / kRecallBytesPerSecond; }
};

// The last `maxBytes` of `pieces` taken as one stream, oldest piece first: only what the tail
// needs is copied.
QByteArray recallTail(const std::vector<QByteArrayView>& pieces, qint64 maxBytes);
