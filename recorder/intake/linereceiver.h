#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Turns the received chunks of the call-accounting connection into whole lines. A line ends at
// CR, LF or CR LF; the piece after the last break of a chunk is held back until its break
// arrives. A line that grows past the limit without a break is dropped (the rest of it too, up
// to its break), so a broken peer cannot make the recorder's memory grow without bound.
class LineReceiver
{
public:
    static constexpr qsizetype kMaxLineBytes = 64 * 1024;

    struct Result
    {
        QStringList lines;
        int droppedLines = 0;
    };

    // Bytes are decoded as UTF-8 once a line is complete, so a character split between two
    // chunks stays whole.
    Result receive(const QByteArray& chunk);
    // Forgets a partial line (the connection closed).
    void reset();
    // The partial line as a line of its own (the last bytes of a connection that is closed on
    // purpose), empty when there is none or it was being dropped; the receiver starts afresh.
    QString takePartial();
    qsizetype pendingBytes() const { return m_pending.size(); }

private:
    QByteArray m_pending;
    bool m_discarding = false; // inside a line that grew too long
    bool m_lastWasCr = false;  // a CR ended the previous chunk: a leading LF belongs to it
};

// The received lines that carry the call-detail marker, in order: the others would be ignored
// by the intake, so they are never queued.
QStringList callDetailLinesOf(const QStringList& lines);
