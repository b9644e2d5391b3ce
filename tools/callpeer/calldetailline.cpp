#include "tools/callpeer/calldetailline.h"

#include <QStringList>

CallDetail finishedCall(CallType type, const QString& extension, const QString& otherParty,
                        const QString& trunk, const QDateTime& end, int durationSeconds)
{
    const QDateTime start = end.addSecs(-durationSeconds);
    CallDetail call;
    call.date = start.date();
    call.time = start.time();
    call.durationSeconds = durationSeconds;
    call.type = type;
    call.trunk = trunk;
    if (type == CallType::Incoming) {
        call.callingParty = otherParty;
        call.calledParty = extension;
    } else {
        call.callingParty = extension;
        call.calledParty = otherParty;
    }
    return call;
}

QString callDetailLine(const CallDetail& call)
{
    // Fields 1 to 12; each is opened by its tag "|n@|" and closed by the next one, so the
    // line ends with the tag of field 13.
    const QStringList fields{
        call.date.toString(u"yyyy-MM-dd"),
        call.time.toString(u"hh:mm:ss"),
        call.callingParty,
        call.calledParty,
        QString::number(call.durationSeconds),
        {},
        {},
        {},
        {},
        {},
        QString::number(static_cast<int>(call.type)),
        call.trunk,
    };
    QString line = QStringLiteral("^C_SMDR");
    for (qsizetype i = 0; i < fields.size(); ++i)
        line += u'|' + QString::number(i + 1) + u"@|" + fields[i];
    line += u'|' + QString::number(fields.size() + 1) + u"@|";
    return line;
}
