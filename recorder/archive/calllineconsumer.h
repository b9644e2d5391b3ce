#pragma once

#include <QString>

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
};
