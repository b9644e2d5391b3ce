#pragma once

#include <QString>
#include <functional>

class RecorderCore;

// Turns one call-detail line into a call record: calls of an accepted type on an active line
// are merged into the recordings made on that line during the call, or stored as a new call
// record in "Records" and in the day call archive.
class CallIntake
{
public:
    explicit CallIntake(RecorderCore& core) : m_core(core) {}

    // Called after "Records" changed (the call list refreshes while it shows the live view).
    std::function<void()> onRecordsChanged;

    void adaugaapel(const QString& s);

private:
    RecorderCore& m_core;
};
