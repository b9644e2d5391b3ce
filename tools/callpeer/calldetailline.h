#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// Call types as the call-accounting server writes them in field 11.
enum class CallType
{
    Outgoing = 1,
    Incoming = 2,
    Internal = 3,
};

// One finished call as the call-accounting server reports it.
struct CallDetail
{
    QDate date;                         // field 1, start of the call
    QTime time;                         // field 2, start of the call
    QString callingParty;               // field 3
    QString calledParty;                // field 4
    int durationSeconds = 0;            // field 5
    CallType type = CallType::Outgoing; // field 11
    QString trunk;                      // field 12
};

// A call on `extension` that ended at `end` after `durationSeconds`. The parties are placed by
// type: on outgoing and internal calls the extension is the calling party and `otherParty` the
// called one; on incoming calls `otherParty` (the caller's number) calls the extension.
CallDetail finishedCall(CallType type, const QString& extension, const QString& otherParty,
                        const QString& trunk, const QDateTime& end, int durationSeconds);

// The call-detail line of `call`, without a line end. Fields 6 to 10 stay empty, e.g.
// ^C_SMDR|1@|2024-03-14|2@|10:00:20|3@|0744111222|4@|105|5@|65|6@||7@||8@||9@||10@||11@|2|12@|T1|13@|
QString callDetailLine(const CallDetail& call);
