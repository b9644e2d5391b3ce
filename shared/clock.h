#pragma once

#include <QDateTime>

// The one way engine code learns the time. Production code uses SystemClock; tests drive a
// manual clock across minutes, midnight and days.
class Clock
{
public:
    virtual ~Clock() = default;
    // Local wall-clock date and time.
    virtual QDateTime now() const = 0;
    // Milliseconds from an arbitrary start; never goes backwards.
    virtual qint64 monotonicMs() const = 0;
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override;
    qint64 monotonicMs() const override;
};
