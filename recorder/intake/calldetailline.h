#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

// One line of the call-accounting server: a line containing "^C_SMDR" whose fields are tagged
// "|" n "@|"; field n is the text between the first "|n@|" and the first "|n+1@|" after it.
namespace CallDetailLine {

inline const QString kMarker = QStringLiteral("^C_SMDR");

// Field a of line b without its control characters (NUL, TAB, CR, LF, ESC, DEL and the C1
// controls); empty when its opening or closing tag is missing.
QString substr(int a, const QString& b);

// What the intake uses of a line. Extension and number follow the call type: for an incoming
// call the caller is the number and the called party the extension; otherwise the calling
// party is the extension.
struct CallDetail
{
    QString callType; // field 11: "1" outgoing, "2" incoming, "3" internal
    QString extension;
    QString number;
    QString trunk;    // field 12
    QDate date;       // field 1, or today
    QTime time;       // field 2, or now
    QString duration; // field 5 as "hh:mm:ss", or "00:00:00"
    QTime durationTime;
};

// Nothing for a line without the marker. `now` gives the fall-backs of an unreadable date or
// time.
std::optional<CallDetail> parse(const QString& line, const QDateTime& now);

} // namespace CallDetailLine
