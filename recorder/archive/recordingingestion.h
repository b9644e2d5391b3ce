#pragma once

#include "recorder/archive/archivecontext.h"
#include "recorder/archive/callmatcher.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

class CallRecordRow;
class CallRecordWriter;

// How a recording is linked with the stored calls. It is decided once, at the first try, and
// kept in the message file with the ids, so that a try after a failure reaches the same rows.
struct MatchDecision
{
    enum class Kind
    {
        OwnRow,           // a row of its own
        AttachToCall,     // the recording goes into the call row `callCnp`
        FurtherRecording, // a row of its own that carries `carried` (">>:>>:>>")
    };
    Kind kind = Kind::OwnRow;
    QString callCnp;
    CarriedCall carried;
};

// The eight values of a message file, the ids under which its recording is stored, the start
// it is stored with, and the matching decision. The ids and the decision are written into the
// message file (lines 9 to 15) before anything is stored.
struct RecordingFields
{
    QString p1, p2, p3, p4, p5, p6, p7, p8;
    QString recordId;
    QString recordingId;
    // p1 and p2 as stored: when one of them is no date or time, what was used instead (the
    // current date or time at the first try, as the recording id keeps it).
    QDate date;
    QTime time;
    std::optional<MatchDecision> decision;
    // The audio file's bytes, a wave read from the regular file p7; none when p7 names no file.
    std::optional<QByteArray> audio;
};

// Turns a handed-off recording into its rows: a call record in "Records" and in the day call
// archive (or the matched call's row updated), and the audio in the line's day attachment
// archive. Files are deleted only after the rows they feed are durably committed.
//
// Input from the drop folder is bounded and checked: a message file is read up to
// kMaxMessageFileBytes, its lines are cut to kMaxLineChars, ids read back from it are used
// only in the form they are made in and only for rows of that recording, and line 7 names only
// an "A*.wav" file of the drop folder that no other message file waiting there names. Both
// files are opened without following links and without waiting on a FIFO (`HandOffFile`);
// what is no regular file, an audio file that is no wave, and a message file that describes
// nothing are moved, with their partner file, into kRejectedFolder of the drop folder, with
// an event, and never stored or deleted.
class RecordingIngestion
{
public:
    static constexpr qint64 kMaxMessageFileBytes = 64 * 1024;
    static constexpr int kMaxLineChars = 256;
    static constexpr int kMaxLines = 16;
    // Far beyond any line's recording (about nine hours of line audio).
    static constexpr qint64 kMaxAudioBytes = 256LL * 1024 * 1024;
    // Where what is set aside goes, below the drop folder.
    static inline const QString kRejectedFolder = QStringLiteral("Rejected");

    enum class Outcome
    {
        Stored,     // rows and audio committed, audio file deleted: the message file may go
        Failed,     // something could not be stored: both files stay for a later try
        Unreadable, // the message file can never be stored; it and its audio were set aside
    };

    RecordingIngestion(const ArchiveContext& context, CallMatcher& matcher,
                       CallRecordWriter& writer);

    // Ingests the message file `mn` of the drop folder.
    Outcome Adaugamesaj(const QString& mn);
    // Stores one recording (deciding its matching first when `p` holds no decision); true when
    // the day archive row and the audio are committed.
    bool SalvareInregistrare(const RecordingFields& p);

private:
    MatchDecision decide(const RecordingFields& p);
    MatchDecision checkedAgainstCall(const RecordingFields& p, const MatchDecision& decision);
    // Whether the rows that carry the recording's ids are its own (or the call it was attached
    // to); `anythingStored` tells whether an earlier try stored a row of it at all.
    bool idsBelongToRecording(const RecordingFields& p, bool* anythingStored);
    QString audioNamedBy(const QString& mn, const QString& line7) const;
    // Moves the message file `mn` and the audio file `audioName` (when there is one) into the
    // rejected folder with an event naming them and `why`; false when the message file stays.
    bool setAside(const QString& mn, const QString& audioName, const QString& why);
    bool writeMessageFile(const QString& mn, const QStringList& lines, const RecordingFields& p);

    CallRecordRow ownRow(const RecordingFields& p, const std::optional<CarriedCall>& carry) const;
    void attachToCall(const RecordingFields& p, const QString& cnp);
    void storeAudio(const RecordingFields& p);
    void event(int textIndex, const QString& s);

    ArchiveContext m_context;
    CallMatcher& m_cautaapel;
    CallRecordWriter& m_writer;
};
