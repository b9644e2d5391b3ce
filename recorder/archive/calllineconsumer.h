#pragma once

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

// Takes one received call-detail line from the queue pump and stores what it says.
class CallLineConsumer
{
public:
    enum class Outcome
    {
        Done,     // stored in its day archive, or a line that is not stored at all
        TryAgain, // the day archive could not be searched or written: keep the line
    };

    virtual ~CallLineConsumer() = default;

    // `recordId` is the record id of the call when it becomes a new call record: empty at the
    // first try (a new one is made and handed back), and the one handed back before when the
    // line is tried again, so that a retried call replaces its own row instead of adding one.
    virtual Outcome adaugaapel(const QString& line, QString& recordId) = 0;

    // The day whose archive `line` is stored in, also when it is tried again later; nothing
    // for a line that is no call-detail line. The retention keeps that day while the line
    // waits.
    virtual std::optional<QDate> archiveDayOf(const QString& line) const = 0;

    // The pump hands the lines of one tick over as a batch, between beginBatch() and
    // endBatch(), and what they store is committed together. endBatch() returns the lines
    // (numbered from 0 in the order they were handed over) whose stores a failed commit undid;
    // they are kept, with their record ids, and tried again like the lines that came back
    // TryAgain. No line of a batch counts as stored before endBatch() returned.
    virtual void beginBatch() {}
    virtual std::vector<int> endBatch() { return {}; }
};
