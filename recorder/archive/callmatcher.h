#pragma once

#include <QString>
#include <optional>

// A call whose number, trunk, call-type text and kind a further recording of it takes over
// ("Multiple records").
struct CarriedCall
{
    QString number;
    QString trunk;
    QString callType;
    QString kind;

    bool operator==(const CarriedCall&) const = default;
};

// What the call matching answers for a recording: the record id of the call it belongs to
// (empty: none), and the call to carry over when the recording gets a row of its own.
struct CallMatch
{
    QString cnp;
    std::optional<CarriedCall> carryOver;
};

// Finds the stored call a recording of a call line belongs to. p1 date, p2 start, p3 line
// identifier, p4 duration, p5 line type ("6", "7" or "8").
class CallMatcher
{
public:
    virtual ~CallMatcher() = default;
    virtual CallMatch cautaapel(const QString& p1, const QString& p2, const QString& p3,
                                const QString& p4, const QString& p5) = 0;
};
