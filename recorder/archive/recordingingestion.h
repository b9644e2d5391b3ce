#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class DatabaseRepair;
class RecorderCore;

// A call whose number, trunk, call-type text and kind a further recording of it takes over
// ("Multiple records").
struct CarriedCall
{
    QString number;
    QString trunk;
    QString callType;
    QString kind;
};

// What the call matching answers for a recording: the record id of the call it belongs to
// (empty: none), and the call to carry over when the recording gets a row of its own.
struct CallMatch
{
    QString cnp;
    std::optional<CarriedCall> carryOver;
};

// The call matching: date, time, line identifier, duration and line type of a recording.
using CallMatcher = std::function<CallMatch(const QString& p1, const QString& p2, const QString& p3,
                                            const QString& p4, const QString& p5)>;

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

    RecordingIngestion(RecorderCore& core, DatabaseRepair& repair);

    void setCallMatcher(CallMatcher matcher) { m_cautaapel = std::move(matcher); }
    // Called after "Records" changed (the call list refreshes while it shows the live view).
    std::function<void()> onRecordsChanged;

    // Ingests the message file `mn` of the drop folder.
    Outcome Adaugamesaj(const QString& mn);
    // Stores one recording; true when the day archive row and the audio are committed.
    bool SalvareInregistrare(const RecordingFields& p);

private:
    struct RowValues;
    RowValues ownRow(const RecordingFields& p, const std::optional<CarriedCall>& carry) const;
    void storeInLiveTable(const RowValues& row, bool& trimNeeded);
    void storeInDayArchive(const RowValues& row, const QString& p1);
    void attachToCall(const RecordingFields& p, const QString& cnp, bool& trimNeeded);
    void storeAudio(const RecordingFields& p);

    RecorderCore& m_core;
    DatabaseRepair& m_repair;
    CallMatcher m_cautaapel;
};
