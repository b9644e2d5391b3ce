#pragma once

#include <QString>

// Takes one received call-detail line from the queue pump and stores what it says.
class CallLineConsumer
{
public:
    virtual ~CallLineConsumer() = default;
    virtual void adaugaapel(const QString& line) = 0;
};
