#include "recorder/intake/calldetailline.h"

#include "shared/durationtext.h"
#include "shared/formatdt.h"

namespace CallDetailLine {

namespace {

QString tag(int n)
{
    return u'|' + QString::number(n) + QStringLiteral("@|");
}

} // namespace

QString substr(int a, const QString& b)
{
    const QString open = tag(a);
    const qsizetype start = b.indexOf(open);
    if (start < 0)
        return {};
    const qsizetype from = start + open.size();
    const qsizetype end = b.indexOf(tag(a + 1), from);
    if (end < 0)
        return {};
    QString field = b.mid(from, end - from);
    // A NUL, a line break or an escape inside a field would be stored with it: a NUL cuts the
    // number short for every query and every program that reads the archive.
    field.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    return field;
}

std::optional<CallDetail> parse(const QString& line, const QDateTime& now)
{
    if (!line.contains(kMarker))
        return std::nullopt;
    CallDetail call;
    call.callType = substr(11, line);
    call.trunk = substr(12, line);
    const QString calling = substr(3, line);
    const QString called = substr(4, line);
    if (call.callType == u"2") {
        call.extension = called;
        call.number = calling;
    } else {
        call.extension = calling;
        call.number = called;
    }
    call.date = FormatDT::parseDate(substr(1, line)).value_or(now.date());
    call.time = FormatDT::parseTime(substr(2, line)).value_or(now.time());
    bool ok = false;
    const qint64 seconds = substr(5, line).trimmed().toLongLong(&ok);
    const auto duration = ok && seconds >= 0 && seconds < 86400
                              ? FormatDT::parseTime(DurataRec(seconds))
                              : std::nullopt;
    call.durationTime = duration.value_or(QTime(0, 0));
    call.duration = FormatDT::time(call.durationTime);
    return call;
}

} // namespace CallDetailLine
