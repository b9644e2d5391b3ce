#pragma once

#include "recorder/archive/archivecontext.h"
#include "recorder/archive/callmatcher.h"

#include <QString>
#include <optional>

class CallRecordRow;
class CallRecordWriter;

// The eight values of a message file, and the ids under which its recording is stored. The ids
// are written into the message file (lines 9 and 10) before anything is stored, so that a
// recording tried again after a failure replaces its own rows instead of adding new ones.
struct RecordingFields
{
    QString p1, p2, p3, p4, p5, p6, p7, p8;
    QString recordId;
    QString recordingId;
};

// Turns a handed-off recording into its rows: a call record in "Records" and in the day call
// archive (or the matched call's row updated), and the audio in the line's day attachment
// archive. Files are deleted only after the rows they feed are durably committed.
class RecordingIngestion
{
public:
    enum class Outcome
    {
        Stored,     // rows and audio committed, audio file deleted: the message file may go
        Failed,     // something could not be stored: both files stay for a later try
        Unreadable, // the message file can never be stored; it was moved aside
    };

    RecordingIngestion(const ArchiveContext& context, CallMatcher& matcher,
                       CallRecordWriter& writer);

    // Ingests the message file `mn` of the drop folder.
    Outcome Adaugamesaj(const QString& mn);
    // Stores one recording; true when the day archive row and the audio are committed.
    bool SalvareInregistrare(const RecordingFields& p);

private:
    CallRecordRow ownRow(const RecordingFields& p, const std::optional<CarriedCall>& carry) const;
    void attachToCall(const RecordingFields& p, const QString& cnp);
    void storeAudio(const RecordingFields& p);
    void event(int textIndex, const QString& s);

    ArchiveContext m_context;
    CallMatcher& m_cautaapel;
    CallRecordWriter& m_writer;
};
