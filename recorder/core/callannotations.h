#pragma once

#include "recorder/archive/annotationarchive.h"

#include <QDate>
#include <QObject>
#include <QString>

class AuditTrail;
class Clock;
class EventLog;
class StorageTexts;
struct CallRecordRow;
struct CurrentUser;

// The work after an incident on a row of the call list, for the user logged in: a note
// ("Notă"), and the evidence hold ("Probă") that keeps the row's day from the retention. Each
// change is checked against the user's rights (rights.h: a note by anybody logged in, a hold
// set by supervisors and administrators, lifted only by administrators), stored in the
// annotation archive and written to the audit trail naming the call; a refusal is an event.
// A hold is kept in every day the row has a part in (AnnotationArchive::holdDaysOf), so that
// the retention keeps each of them.
class CallAnnotations : public QObject
{
    Q_OBJECT

public:
    enum class Outcome
    {
        Done,
        NotAllowed, // the user's rights do not allow it
        NoRow,      // the row has no record id or no day
        TooLong,    // a note over AnnotationArchive::kMaxNoteChars characters
        Unchanged,  // a hold set again, a hold lifted that was not set, the same note
        Failed,     // the annotation archive could not be written (traced, an event)
    };

    struct Context
    {
        AnnotationArchive& archive;
        AuditTrail& audit;
        const CurrentUser& user;
        const Clock& clock;
        EventLog& events;
        const StorageTexts& storageTexts;
    };

    explicit CallAnnotations(Context context, QObject* parent = nullptr);

    bool mayWriteNote() const;
    bool mayHold() const;
    bool mayLift() const;

    // What is noted on `row` now (read from the archive).
    RowAnnotations of(const CallRecordRow& row);
    // Writes `text` as the row's note (an empty text removes it), by the user, now.
    Outcome writeNote(const CallRecordRow& row, const QString& text);
    Outcome setHold(const CallRecordRow& row);
    Outcome liftHold(const CallRecordRow& row);

Q_SIGNALS:
    // The notes or holds of `day` changed.
    void annotationsChanged(const QDate& day);

private:
    Outcome refuse(const char* textId, const QString& untranslated);
    Outcome failed(const char* what, const QString& why);
    // Sets or lifts the row's hold in every day of the row, audited.
    Outcome changeHold(const CallRecordRow& row, bool set);

    Context m_context;
};
