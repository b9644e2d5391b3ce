#pragma once

#include "recorder/archive/archivecontext.h"
#include "recorder/archive/calllineconsumer.h"

#include <QString>

class CallRecordWriter;

// Turns one call-detail line into a call record: calls of an accepted type on an active line
// are merged into the recordings made on that line during the call, or stored as a new call
// record in "Records" and in the day call archive.
class CallIntake : public CallLineConsumer
{
public:
    CallIntake(const ArchiveContext& context, CallRecordWriter& writer)
        : m_context(context), m_writer(writer)
    {}

    void adaugaapel(const QString& s) override;

private:
    ArchiveContext m_context;
    CallRecordWriter& m_writer;
};
